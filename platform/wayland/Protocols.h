#pragma once

// The generated protocol headers. The layer shell names an argument `namespace`, which
// C++ reserves: it is renamed while that header is read.

#include <wayland-client.h>

#include "fractional-scale-client.h"
#include "viewporter-client.h"
#include "xdg-output-client.h"
#include "xdg-shell-client.h"
#define namespace surface_namespace
#include "wlr-layer-shell-client.h"
#undef namespace
