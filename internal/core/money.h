#pragma once
// Money as the program reckons it: a whole number of cents. The database keeps
// amounts in REAL columns; they enter here rounded to the cent (half away from
// zero) and every total and running balance is then added exactly, so a
// million entries add to the same cent as their printed figures do.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::core {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money FromCents(int64_t cents) { return Money(cents); }
    // A stored REAL (or any figure in currency units) to the nearest cent.
    static Money FromStored(double units);

    constexpr int64_t Cents() const { return cents_; }
    // The figure the REAL columns, the JSON answers and the formatters take.
    double ToStored() const { return static_cast<double>(cents_) / 100.0; }

    constexpr bool IsNegative() const { return cents_ < 0; }
    constexpr Money Abs() const { return Money(cents_ < 0 ? -cents_ : cents_); }

    constexpr Money operator-() const { return Money(-cents_); }
    constexpr Money& operator+=(Money other) {
        cents_ += other.cents_;
        return *this;
    }
    constexpr Money& operator-=(Money other) {
        cents_ -= other.cents_;
        return *this;
    }
    friend constexpr Money operator+(Money a, Money b) { return a += b; }
    friend constexpr Money operator-(Money a, Money b) { return a -= b; }
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(int64_t cents) : cents_(cents) {}
    int64_t cents_ = 0;
};

// SQL for a REAL money expression taken as whole cents, rounded the way
// Money::FromStored rounds. `expression` is trusted SQL, never user input.
std::string SqlCents(std::string_view expression);
// The sum of the cents of `expression` over the rows, as an INTEGER (NULL when
// there are none, as SUM is). Exact however many rows it adds: every term is
// a whole number of cents, and doubles add whole numbers exactly up to 2^53
// cents, far beyond any ledger.
std::string SqlCentsSum(std::string_view expression);

}  // namespace orlix::core
