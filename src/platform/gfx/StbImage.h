#pragma once
// The image codecs (stb_image, stb_image_write), compiled once in StbImage.cpp.

#include <stb_image.h>
#include <stb_image_write.h>
