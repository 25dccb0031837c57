// PNG images of 8-bit RGB pixels, encoded in memory so that a caller writes the file as it writes any other, and
// read back for checks. (The unit is not named png.h: the include paths would then hide libpng's own.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin::png
{

// Rows from the top, three bytes per pixel.
struct Pixels
{
	int width = 0;
	int height = 0;
	std::vector<std::uint8_t> rgb;
};

// The PNG file of `rgb` (width * height * 3 bytes); false with the reason when the size is not positive or the
// encoder fails.
bool Encode(const std::uint8_t* rgb, int width, int height, std::string* bytes, std::string* error);

// The pixels of a PNG file, as 8-bit RGB whatever its own format; false with the reason when it is not one.
bool Decode(const std::string& bytes, Pixels* pixels, std::string* error);

} // namespace standin::png
