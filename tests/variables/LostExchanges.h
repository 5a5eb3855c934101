#pragma once

// The two ways an exchange of a save can fail now live with the shared failure-table helper.
#include "RoundTrip.h"
