#pragma once

#include "delay_load/delayed_library.h"

namespace tovi::delay_load {

template <class Pointer>
struct FunctionPointerTraits;
template <class Result, class... Parameters>
struct FunctionPointerTraits<Result (*)(Parameters...)> {
  using ResultType = Result;
};
template <class Result, class... Parameters>
struct FunctionPointerTraits<Result (*)(Parameters..., ...)> {
  using ResultType = Result;
};

// What a function of type `Pointer` returns.
template <class Pointer>
using ResultOf = typename FunctionPointerTraits<Pointer>::ResultType;

// The library's own `name`, of the type of the declaration the program was compiled against.
template <class Pointer>
Pointer Resolve(DelayedLibrary& library, const char* name) {
  return reinterpret_cast<Pointer>(library.Symbol(name));
}

// The library's own variable `name`.
template <class Type>
const Type& DelayedVariable(DelayedLibrary& library, const char* name) {
  return *static_cast<const Type*>(library.Symbol(name));
}

}  // namespace tovi::delay_load

// Defines the C function `name` of the library's header, declared with `parameters` and
// called with `arguments` (both in parentheses): the first call looks up the library's own
// function (opening the library), every call forwards to it. The header's declaration checks
// the definition; the name in parentheses keeps a function-like macro of the same name
// (libcurl's curl_easy_setopt, GLib's g_object_ref) from expanding.
#define TOVI_DELAYED_FUNCTION(library, name, parameters, arguments)                        \
  extern "C" ::tovi::delay_load::ResultOf<decltype(&name)>(name) parameters {              \
    static const auto real = ::tovi::delay_load::Resolve<decltype(&name)>(library, #name); \
    return real arguments;                                                                 \
  }
