// SPDX-License-Identifier: MIT
// Who uses a setting hears its changes: the listeners of one setting, each told every change with
// the new value for as long as whoever listens keeps its Listening.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Kept by whoever listens: the listener stops hearing when it goes. It may outlive the setting.
class Listening {
  public:
    Listening() = default;
    explicit Listening(std::function<void()> stop) : stop_(std::move(stop)) {}
    Listening(Listening &&other) noexcept : stop_(std::exchange(other.stop_, {})) {}
    Listening &operator=(Listening &&other) noexcept {
        if (this != &other) {
            reset();
            stop_ = std::exchange(other.stop_, {});
        }
        return *this;
    }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
    ~Listening() { reset(); }

    void reset() {
        if (stop_)
            std::exchange(stop_, {})();
    }

  private:
    std::function<void()> stop_;
};

template <typename Value> class SettingListeners {
  public:
    [[nodiscard]] Listening listen(std::function<void(const Value &)> listener) {
        const int id = nextId_++;
        listeners_->emplace(id, std::move(listener));
        return Listening([weak = std::weak_ptr<Map>(listeners_), id] {
            if (const std::shared_ptr<Map> listeners = weak.lock())
                listeners->erase(id);
        });
    }

    // In the order they began to listen. A listener that hears may change the setting again or
    // stop another from listening: one that stopped hears no more.
    void tell(const Value &value) const {
        std::vector<int> ids;
        for (const auto &entry : *listeners_)
            ids.push_back(entry.first);
        for (const int id : ids) {
            const auto found = listeners_->find(id);
            if (found == listeners_->end())
                continue;
            const std::function<void(const Value &)> listener = found->second;
            listener(value);
        }
    }

  private:
    using Map = std::map<int, std::function<void(const Value &)>>;
    std::shared_ptr<Map> listeners_ = std::make_shared<Map>();
    int nextId_ = 0;
};
