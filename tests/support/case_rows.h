// SPDX-License-Identifier: MIT
// Qt Test data rows from a plain table of cases, so a table stays one array of structs and each
// failure still names the case it came from.
#pragma once

#include <QTest>

#include <cstddef>
#include <iterator>

// One row per case, named after the case's name and holding its index in the column "index".
template <typename Cases> void addCaseRows(const Cases &cases) {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QTest::newRow(cases[i].name) << static_cast<int>(i);
    }
}

// The case of the current row.
template <typename Cases> const auto &currentCase(const Cases &cases) {
    QFETCH(int, index);
    return cases[static_cast<std::size_t>(index)];
}
