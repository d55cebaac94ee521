// The one error type of the core: what failed, in a sentence the user can
// be shown, and the system's error number when there is one. Functions that
// can fail return Result<T>, a value or an Error (after std::expected).
// Per-item outcomes of save, restore and delete stay in a Report.
#pragma once

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

namespace tolva {

struct Error {
    int code = 0;         // errno, or 0 when the system gave none
    std::string message;  // "cannot write /x/Tolvane.plist: No space left on device"

    // The message followed by the system's words for `code`.
    static Error fromErrno(int code, const std::string& what);
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace tolva
