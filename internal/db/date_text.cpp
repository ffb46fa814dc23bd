#include "internal/db/date_text.h"

#include <cstring>

namespace orlix::db {
namespace {

class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ == s_.size(); }
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly n decimal digits.
    std::optional<int> Digits(size_t n) {
        if (s_.size() - pos_ < n) return std::nullopt;
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        pos_ += n;
        return v;
    }
    std::string_view Fraction() {
        size_t start = pos_;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9' && pos_ - start < 9) ++pos_;
        return s_.substr(start, pos_ - start);
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::string Two(int v) {
    char b[3] = {char('0' + v / 10), char('0' + v % 10), 0};
    return b;
}

}  // namespace

bool IsDateDeclType(const char* t) {
    return t && (std::strcmp(t, "DATE") == 0 || std::strcmp(t, "DATETIME") == 0 ||
                 std::strcmp(t, "TIMESTAMP") == 0);
}

std::optional<std::string> StoredDateToRFC3339(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    Cursor c(text);
    auto year = c.Digits(4);
    if (!year || !c.Take('-')) return std::nullopt;
    auto month = c.Digits(2);
    if (!month || !c.Take('-')) return std::nullopt;
    auto day = c.Digits(2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    std::string_view fraction;
    std::string zone = "Z";
    if (!c.AtEnd()) {
        if (!c.Take(' ') && !c.Take('T')) return std::nullopt;
        auto h = c.Digits(2);
        if (!h || !c.Take(':')) return std::nullopt;
        auto mi = c.Digits(2);
        if (!mi) return std::nullopt;
        hour = *h;
        minute = *mi;
        if (c.Take(':')) {
            auto se = c.Digits(2);
            if (!se) return std::nullopt;
            second = *se;
            if (c.Take('.')) {
                fraction = c.Fraction();
                if (fraction.empty()) return std::nullopt;
            }
            char sign = c.Peek();
            if (sign == '+' || sign == '-') {
                c.Take(sign);
                auto oh = c.Digits(2);
                if (!oh || !c.Take(':')) return std::nullopt;
                auto om = c.Digits(2);
                if (!om || *oh > 23 || *om > 59) return std::nullopt;
                if (*oh != 0 || *om != 0) zone = std::string(1, sign) + Two(*oh) + ":" + Two(*om);
            }
        }
        if (!c.AtEnd()) return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysIn(*year, *month)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    std::string out = std::string(text.substr(0, 4)) + "-" + Two(*month) + "-" + Two(*day) + "T" + Two(hour) +
                      ":" + Two(minute) + ":" + Two(second);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    out += zone;
    return out;
}

}  // namespace orlix::db
