#pragma once
// One description per record drives both the names the page templates use
// (CodigoFluxo) and the JSON keys (codigofluxo), so the two cannot drift.
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace orlix::models {

template <class R, class M>
struct Field {
    std::string_view name;  // template field name
    std::string_view json;  // JSON key; empty = never written as JSON
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> F(std::string_view name, std::string_view json, M R::*member) {
    return {name, json, member};
}

// Specialised next to each record: static constexpr auto fields = std::make_tuple(F(...), ...);
template <class R>
struct Describe;

template <class R, class = void>
struct IsRecord : std::false_type {};
template <class R>
struct IsRecord<R, std::void_t<decltype(Describe<R>::fields)>> : std::true_type {};
template <class R>
inline constexpr bool kIsRecord = IsRecord<R>::value;

// Calls fn(name, jsonKey, memberReference) for every field in declared order.
template <class R, class Fn>
void ForEachField(R& record, Fn&& fn) {
    std::apply([&](const auto&... f) { (fn(f.name, f.json, record.*(f.member)), ...); },
               Describe<std::remove_const_t<R>>::fields);
}

}  // namespace orlix::models
