#pragma once
// A small stand-in for std::expected: Debian 12's clang cannot compile
// libstdc++'s <expected>, and the fuzz builds use clang.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orlix {

// What kind of failure an error is, so callers branch on the kind and never
// on the wording, and the web layer can answer each kind in the user's own
// language. Internal is the default: an error nobody classified is a fault.
enum class ErrorCode {
    Internal,      // a fault of the program itself
    NotFound,      // the thing asked for does not exist (or no longer does)
    InvalidInput,  // what the user sent cannot be accepted as it is
    Refused,       // allowed in general, refused here (a rule, a guard, a live file)
    Conflict,      // clashes with what is stored (a duplicate, a stale edit)
    Busy,          // another writer holds the database; trying again may work
    Storage,       // the database or the disk failed underneath us
};

// An error carries its kind and the (Portuguese) message for the log and for
// Portuguese users. Wrapping follows the "prefix: cause" convention so nested
// errors read as one sentence, and keeps the cause's kind.
struct Error {
    std::string message;
    ErrorCode code = ErrorCode::Internal;

    Error() = default;
    explicit Error(std::string msg) : message(std::move(msg)) {}
    Error(ErrorCode c, std::string msg) : message(std::move(msg)), code(c) {}
    const std::string& what() const { return message; }
    bool Is(ErrorCode c) const { return code == c; }
};

inline Error MakeError(std::string msg) { return Error(std::move(msg)); }

// "prefix: cause", the shape every wrapped error in the program has; the
// cause's kind survives so a caller far up still knows it was, say, Busy.
inline Error Wrap(std::string_view prefix, const Error& cause) {
    std::string m(prefix);
    m += ": ";
    m += cause.message;
    return Error(cause.code, std::move(m));
}

template <class T>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    Expected(const T& v) : data_(std::in_place_index<0>, v) {}
    Expected(T&& v) : data_(std::in_place_index<0>, std::move(v)) {}
    Expected(Error e) : data_(std::in_place_index<1>, std::move(e)) {}
    template <class U>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
                 !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Expected>)
    Expected(U&& v) : data_(std::in_place_index<0>, T(std::forward<U>(v))) {}

    bool has_value() const { return data_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const& { return std::get<1>(data_); }
    Error&& error() && { return std::get<1>(std::move(data_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Expected<void> {
public:
    using value_type = void;
    Expected() = default;
    Expected(Error e) : error_(std::move(e)), ok_(false) {}

    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    void value() const {}
    void operator*() const {}
    const Error& error() const& { return error_; }
    Error&& error() && { return std::move(error_); }

private:
    Error error_;
    bool ok_ = true;
};

using Status = Expected<void>;
inline Status Ok() { return {}; }

}  // namespace orlix

// Propagates a failure to the caller, otherwise yields the value:
//   auto rows = TRY(repo.GetFluxos(filters));
#define TRY(expr)                                      \
    ({                                                 \
        auto&& orlix_try_result_ = (expr);             \
        if (!orlix_try_result_)                        \
            return std::move(orlix_try_result_).error(); \
        std::move(orlix_try_result_).value();          \
    })

// Same, wrapping the cause with a prefix ("prefix: cause").
#define TRY_WRAP(prefix, expr)                                        \
    ({                                                                \
        auto&& orlix_try_result_ = (expr);                            \
        if (!orlix_try_result_)                                       \
            return ::orlix::Wrap((prefix), orlix_try_result_.error()); \
        std::move(orlix_try_result_).value();                         \
    })
