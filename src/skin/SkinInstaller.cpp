/*
 * The installer constructed last is the one in force; destroying an older one leaves it in place.
 */
#include "SkinInstaller.h"

namespace {
SkinInstaller* gInstaller = nullptr;
}  // namespace

SkinInstaller* SkinInstaller::instance() {
    return gInstaller;
}

SkinInstaller::SkinInstaller() {
    gInstaller = this;
}

SkinInstaller::~SkinInstaller() {
    if (gInstaller == this)
        gInstaller = nullptr;
}
