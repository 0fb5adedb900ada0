// SPDX-License-Identifier: MIT
// The virtual machine that runs a validated gtbin program: registers, memory, stacks, the
// picture being drawn, the picture last shown, the inputs as last set and the random generator.
#pragma once

#include "standins/sim-standin/core/gtbin.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gtbin {

class Machine {
  public:
    enum class Stop : std::uint8_t { Waited, BudgetSpent, Fault };

    struct Outcome {
        Stop stop = Stop::Waited;
        std::uint16_t waitMs = 0;
        const char *fault = nullptr; // static text naming the fault
        std::uint32_t faultAt = 0;   // index of the instruction that faulted
    };

    // The program must have passed the reader's validation.
    explicit Machine(const Program &program);

    // Runs until a wait, a fault or until budget instructions have run.
    Outcome run(std::uint32_t budget);

    void setKeys(std::uint8_t keys) { keys_ = keys; }
    void setPad(unsigned pad, std::uint16_t state);

    // Copies the picture of the last show out, once per show; false when nothing new.
    bool takePicture(Picture &out);

    std::int32_t reg(int index) const { return regs_[static_cast<std::size_t>(index)]; }
    const Picture &frame() const { return frame_; }
    const std::vector<std::uint8_t> &memory() const { return memory_; }
    std::uint64_t executed() const { return executed_; }

  private:
    std::uint32_t nextRandom();
    bool drawSprite(std::int32_t x, std::int32_t y, std::uint32_t address);

    std::vector<Instruction> code_;
    std::vector<std::uint8_t> memory_;
    // One more than the registers: the last one always reads 0 ("no register").
    std::array<std::int32_t, registerCount + 1> regs_{};
    std::array<std::uint32_t, callDepth> calls_{};
    std::array<std::int32_t, stackDepth> stack_{};
    std::size_t callTop_ = 0;
    std::size_t stackTop_ = 0;
    std::uint32_t pc_ = 0;
    Picture frame_{};
    Picture shown_{};
    bool published_ = false;
    std::uint8_t keys_ = 0;
    std::array<std::uint16_t, 2> pads_{};
    std::uint64_t random_ = 0;
    std::uint64_t executed_ = 0;
};

} // namespace gtbin
