// SPDX-License-Identifier: MIT
// Runs one game step by step and turns load failures and faults into the error picture.
#include "standins/sim-standin/core/simulation.h"

#include "standins/sim-standin/core/error_picture.h"
#include "standins/sim-standin/core/gtbin_reader.h"

#include <exception>

namespace gtbin {

Simulation::Simulation(const char *path, std::ostream &log)
    : name_(path == nullptr ? "(no file)" : path), log_(&log) {
    // Reading allocates up to the file size limit; running out of memory is one more reason
    // for the error simulation, never an exception into the front end.
    try {
        ReadResult read = readGtbinFile(path);
        if (read.program) {
            machine_ = std::make_unique<Machine>(*read.program);
        } else {
            fail(read.error);
        }
    } catch (const std::exception &e) {
        fail(std::string("cannot load: ") + e.what());
    }
}

Simulation::Simulation(const Program &program, std::string name, std::ostream &log,
                       std::uint32_t budget)
    : name_(std::move(name)), log_(&log), budget_(budget),
      machine_(std::make_unique<Machine>(program)) {}

void Simulation::fail(const std::string &reason) {
    *log_ << "glowtile stand-in: " << name_ << ": " << reason << '\n' << std::flush;
    failure_ = reason;
    machine_.reset();
    errorPending_ = true;
}

std::uint16_t Simulation::step() {
    if (!machine_) {
        return errorWaitMs;
    }
    const Machine::Outcome outcome = machine_->run(budget_);
    switch (outcome.stop) {
    case Machine::Stop::Waited:
        return outcome.waitMs;
    case Machine::Stop::BudgetSpent:
        return 0;
    case Machine::Stop::Fault:
        break;
    }
    fail(std::string(outcome.fault) + " at instruction " + std::to_string(outcome.faultAt));
    return errorWaitMs;
}

bool Simulation::takePicture(Picture &out) {
    if (machine_) {
        return machine_->takePicture(out);
    }
    if (!errorPending_) {
        return false;
    }
    out = errorPicture();
    errorPending_ = false;
    return true;
}

void Simulation::setKeys(std::uint8_t keys) {
    if (machine_) {
        machine_->setKeys(keys);
    }
}

void Simulation::setPad(unsigned pad, std::uint16_t state) {
    if (machine_) {
        machine_->setPad(pad, state);
    }
}

} // namespace gtbin
