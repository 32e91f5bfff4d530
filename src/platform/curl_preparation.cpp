/*
 * Preloads libcurl on a background thread and runs InitCurl there only if that preload succeeds.
 */
#include "platform/curl_preparation.h"

#include "delay_load/libraries.h"
#include "platform/curl_setup.h"

namespace tovi {

CurlPreparation::CurlPreparation()
    : thread_([] {
        if (delay_load::LibCurl().Preload("curl_global_init")) InitCurl();
      }) {}

CurlPreparation::~CurlPreparation() { thread_.join(); }

}  // namespace tovi
