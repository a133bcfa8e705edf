#include "Widget.h"
#  include <app/Controller.h>
