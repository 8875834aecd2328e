// A value or a human-readable error string: what every command body and helper returns.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : data_(std::in_place_index<1>, std::move(error.message)) {}

    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(data_); }
    // Hands the error on to a caller with a different value type.
    Error take_error() { return Error{std::move(std::get<1>(data_))}; }

private:
    std::variant<T, std::string> data_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    Error take_error() { return Error{std::move(error_)}; }

private:
    bool failed_ = false;
    std::string error_;
};

}  // namespace corvane

// Takes a value out of a Result or returns its error from the enclosing body.
#define CORVANE_TAKE(var, expr)                        \
    auto var##_taken = (expr);                         \
    if (!var##_taken) return var##_taken.take_error(); \
    auto var = std::move(*var##_taken)
