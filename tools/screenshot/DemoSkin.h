#pragma once

class SkinBase;

// A light skin drawn for the pictures (images in the skin folder next to this tool).
SkinBase* makeDemoSkin();
