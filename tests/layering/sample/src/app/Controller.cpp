#include "Widget.h"
