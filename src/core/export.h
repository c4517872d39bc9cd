#pragma once
// Types thrown or shared across the project's shared libraries keep default
// visibility, so that a catch in one library matches a throw in another.
#define SDS_SHARED_TYPE __attribute__((visibility("default")))
// A C function exported by a shared library.
#define SDS_EXPORT extern "C" __attribute__((visibility("default")))
