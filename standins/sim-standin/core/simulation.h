// SPDX-License-Identifier: MIT
// One simulation: a game loaded from a file and its machine, or, when the file could not be
// loaded or the game faulted, the error picture and a slow idle step.
#pragma once

#include "standins/sim-standin/core/gtbin.h"
#include "standins/sim-standin/core/machine.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace gtbin {

class Simulation {
  public:
    // Loads the file; a failure is written to log as one line naming the file and the reason.
    Simulation(const char *path, std::ostream &log);
    Simulation(const Program &program, std::string name, std::ostream &log,
               std::uint32_t budget = stepBudget);

    std::uint16_t step();
    bool takePicture(Picture &out);
    void setKeys(std::uint8_t keys);
    void setPad(unsigned pad, std::uint16_t state);

    bool failed() const { return !machine_; }
    // The file's name as given (or the name the program was given), and why the simulation
    // failed: empty while it has not.
    const std::string &name() const { return name_; }
    const std::string &failure() const { return failure_; }
    // Null once the simulation has failed.
    const Machine *machine() const { return machine_.get(); }

  private:
    void fail(const std::string &reason);

    std::string name_;
    std::string failure_;
    std::ostream *log_;
    std::uint32_t budget_ = stepBudget;
    std::unique_ptr<Machine> machine_;
    bool errorPending_ = false;
};

} // namespace gtbin
