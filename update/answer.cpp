#include "update/answer.h"

#include "update/server.h"
#include "update/version.h"

#include <cstring>

namespace update {

namespace {

std::optional<std::size_t> find(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return i;
    }
    return std::nullopt;
}

// A value's bytes up to the first zero byte; NULL gives the empty text.
std::string text_of(const Value& value) {
    if (!value)
        return {};
    const void* zero = std::memchr(value->data(), 0, value->size());
    return std::string(
        value->data(),
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - value->data())
                        : value->size());
}

// The value of a column, or nothing when the row is too short to hold it.
const Value* at(std::span<const Value> values, const std::optional<std::size_t>& column) {
    if (!column || *column >= values.size())
        return nullptr;
    return &values[*column];
}

} // namespace

void AnswerReader::columns(std::span<const std::string_view> names) {
    version_ = find(names, server::version_column);
    note_ = find(names, server::note_column);
    address_ = find(names, server::address_column);
}

void AnswerReader::row(std::span<const Value> values) {
    if (const Value* v = at(values, version_))
        latest_.version = *v ? read_version(text_of(*v).c_str()) : 0.0;
    if (const Value* v = at(values, note_))
        latest_.note = text_of(*v);
    if (const Value* v = at(values, address_))
        latest_.address = text_of(*v);
}

} // namespace update
