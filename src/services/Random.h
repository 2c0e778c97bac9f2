#pragma once
// The random source. Injected through the platform so tests and the headless driver
// can fix every draw with a seed.
#include <cstddef>
#include <cstdint>
#include <random>

class IRandom {
public:
    virtual ~IRandom() = default;
    /// Whole number from `a` (included) to `b` (excluded). With a > b the bounds are
    /// swapped in meaning: the result lies in (b, a]. With a == b the result is a.
    virtual int Range(int a, int b) = 0;
    /// Real number between a and b, both included.
    virtual float RangeFloat(float a, float b) = 0;
    /// Draws a whole number from 0 to 99 for each of `chances` in turn, as Range(0, 100)
    /// does, until one falls below its chance; the index of that one, or `count` when none
    /// does.
    virtual size_t FirstBelow(const int* chances, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (Range(0, 100) < chances[i]) return i;
        return count;
    }
};

class SeededRandom : public IRandom {
public:
    explicit SeededRandom(uint64_t seed = std::random_device{}()) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    int Range(int a, int b) override {
        if (a == b) return a;
        if (a < b) return std::uniform_int_distribution<int>(a, b - 1)(gen_);
        return std::uniform_int_distribution<int>(b + 1, a)(gen_);
    }
    size_t FirstBelow(const int* chances, size_t count) override {
        std::uniform_int_distribution<int> hundred(0, 99);  // keeps no state between draws
        for (size_t i = 0; i < count; ++i)
            if (hundred(gen_) < chances[i]) return i;
        return count;
    }
    float RangeFloat(float a, float b) override {
        if (a > b) std::swap(a, b);
        // Closed interval: draw on [0, 1] in 2^24 steps.
        uint32_t r = std::uniform_int_distribution<uint32_t>(0, 1u << 24)(gen_);
        return a + (b - a) * (float(r) / float(1u << 24));
    }

private:
    std::mt19937_64 gen_;
};
