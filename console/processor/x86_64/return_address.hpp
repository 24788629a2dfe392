// A routine's return address, as on any processor whose calls leave one.
#pragma once

#include "../generic/return_address.hpp"
