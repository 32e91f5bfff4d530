// libcurl, opened at the first call of any of its functions.

#include <curl/curl.h>

#include <cstdarg>

#include "delay_load/delayed_function.h"
#include "delay_load/libraries.h"

#define TOVI_CURL_FUNCTION(name, parameters, arguments) \
  TOVI_DELAYED_FUNCTION(::tovi::delay_load::LibCurl(), name, parameters, arguments)
#include "delay_load/curl_functions.inc"
#undef TOVI_CURL_FUNCTION

namespace {

using tovi::delay_load::LibCurl;
using tovi::delay_load::Resolve;

// Calls `real` with the one value of `option` taken from `values` as the type its number
// carries, as libcurl reads it itself: below CURLOPTTYPE_OBJECTPOINT a long, then an object,
// string or list pointer, a function pointer, a curl_off_t and, from CURLOPTTYPE_BLOB on, a
// struct curl_blob pointer. The options of curl_easy_setopt and curl_multi_setopt are both
// numbered so.
template <class Result, class Handle, class Option>
Result ForwardTypedOption(Result (*real)(Handle, Option, ...), Handle handle, Option option,
                          va_list values) {
  const long number = static_cast<long>(option);
  if (number < CURLOPTTYPE_OBJECTPOINT) return real(handle, option, va_arg(values, long));
  if (number < CURLOPTTYPE_FUNCTIONPOINT) return real(handle, option, va_arg(values, void*));
  if (number < CURLOPTTYPE_OFF_T) return real(handle, option, va_arg(values, void (*)()));
  if (number < CURLOPTTYPE_BLOB) return real(handle, option, va_arg(values, curl_off_t));
  return real(handle, option, va_arg(values, curl_blob*));
}

// curl_share_setopt's options carry no type in their numbers: libcurl reads an int for the
// data to share or unshare, a function for the lock calls and a pointer for their data; an
// option it does not know reads nothing and is refused.
CURLSHcode ForwardShareOption(decltype(&curl_share_setopt) real, CURLSH* share, CURLSHoption option,
                              va_list values) {
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
      return real(share, option, va_arg(values, int));
    case CURLSHOPT_LOCKFUNC:
      return real(share, option, va_arg(values, curl_lock_function));
    case CURLSHOPT_UNLOCKFUNC:
      return real(share, option, va_arg(values, curl_unlock_function));
    case CURLSHOPT_USERDATA:
      return real(share, option, va_arg(values, void*));
    default:
      return real(share, option);
  }
}

// curl_easy_getinfo: whatever the type of the information (CURLINFO_TYPEMASK), the caller
// passes a pointer to where it goes, and libcurl reads it as a void*.
template <class Result, class Handle, class Info>
Result ForwardPointer(Result (*real)(Handle, Info, ...), Handle handle, Info info, va_list values) {
  return real(handle, info, va_arg(values, void*));
}

}  // namespace

// Defines libcurl's variadic `name`(handle, option, ...), which hands its one value on to the
// library's own through `forward`.
#define TOVI_CURL_OPTION_FUNCTION(name, Result, Handle, Option, forward) \
  extern "C" Result(name)(Handle handle, Option option, ...) {           \
    static const auto real = Resolve<decltype(&name)>(LibCurl(), #name); \
    va_list values;                                                      \
    va_start(values, option);                                            \
    const Result result = forward(real, handle, option, values);         \
    va_end(values);                                                      \
    return result;                                                       \
  }

// The last parameter before the "..." is an enum in libcurl's declarations, which these must
// match; clang warns that an enum is promoted when passed. va_start needs only its place, and
// libcurl's own C reads the same values after the same enum.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
TOVI_CURL_OPTION_FUNCTION(curl_easy_setopt, CURLcode, CURL*, CURLoption, ForwardTypedOption)
TOVI_CURL_OPTION_FUNCTION(curl_easy_getinfo, CURLcode, CURL*, CURLINFO, ForwardPointer)
TOVI_CURL_OPTION_FUNCTION(curl_share_setopt, CURLSHcode, CURLSH*, CURLSHoption, ForwardShareOption)
#ifdef __clang__
#pragma clang diagnostic pop
#endif
