/*
 * Encodes and decodes 8-bit RGB PNG images in memory through libpng. Errors go to OnError, which
 * stores libpng's message in the string set as the error pointer and jumps back to the setjmp in
 * Encode or Decode. There the structures are destroyed and the message is returned; warnings are
 * dropped. Encode writes into the output string through Append, and Decode reads the input bytes
 * through Take with a Source cursor.
 */
#include "pngimage.h"

#include <png.h>

#include <cstring>

namespace standin::png
{

namespace
{

// libpng reports through these; the message is kept and the call unwinds to its setjmp.
void OnError(png_structp png, png_const_charp message)
{
	*static_cast<std::string*>(png_get_error_ptr(png)) = message;
	// png_longjmp does not return; control resumes at the setjmp of the running Encode or Decode.
	png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

void Append(png_structp png, png_bytep data, png_size_t length)
{
	// Each chunk libpng writes is appended, so after png_write_end the string holds the whole
	// file.
	static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp)
{
}

struct Source
{
	const std::string& bytes;
	size_t at = 0;
};

void Take(png_structp png, png_bytep data, png_size_t length)
{
	auto* source = static_cast<Source*>(png_get_io_ptr(png));
	// Comparing against the bytes left cannot overflow; a short file becomes a libpng error, which
	// unwinds to Decode's setjmp.
	if (length > source->bytes.size() - source->at)
		png_error(png, "the file ends early");
	std::memcpy(data, source->bytes.data() + source->at, length);
	source->at += length;
}

} // namespace

bool Encode(const std::uint8_t* rgb, int width, int height, std::string* bytes, std::string* error)
{
	if (width <= 0 || height <= 0)
	{
		*error = "a PNG image has at least one pixel";
		return false;
	}
	std::string message;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, &OnError, &OnWarning);
	// A failed write struct also leaves info null, so one branch handles both failures.
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (info == nullptr)
	{
		png_destroy_write_struct(&png, nullptr);
		*error = "out of memory for the PNG encoder";
		return false;
	}
	// Output from an earlier call is dropped before writing starts.
	bytes->clear();
	if (setjmp(png_jmpbuf(png)) != 0)
	{
		png_destroy_write_struct(&png, &info);
		*error = "PNG: " + message;
		return false;
	}
	png_set_write_fn(png, bytes, &Append, &Flush);
	png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
				 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < height; ++y)
		png_write_row(png, rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

bool Decode(const std::string& bytes, Pixels* pixels, std::string* error)
{
	// The 8-byte signature is checked before libpng is set up, so other files fail with a plain
	// message.
	if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
	{
		*error = "not a PNG file";
		return false;
	}
	std::string message;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, &OnError, &OnWarning);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (info == nullptr)
	{
		png_destroy_read_struct(&png, nullptr, nullptr);
		*error = "out of memory for the PNG decoder";
		return false;
	}
	Source source{bytes};
	if (setjmp(png_jmpbuf(png)) != 0)
	{
		png_destroy_read_struct(&png, &info, nullptr);
		*error = "PNG: " + message;
		return false;
	}
	png_set_read_fn(png, &source, &Take);
	png_read_info(png, info);
	// Whatever the file holds becomes 8-bit RGB.
	png_set_expand(png);
	// Palette and low-bit gray become 8-bit, 16-bit samples are cut to 8, alpha is dropped and
	// gray is copied into three channels; png_read_update_info then makes the reported sizes
	// match.
	png_set_strip_16(png);
	png_set_strip_alpha(png);
	png_set_gray_to_rgb(png);
	png_read_update_info(png, info);
	pixels->width = static_cast<int>(png_get_image_width(png, info));
	pixels->height = static_cast<int>(png_get_image_height(png, info));
	// The buffer is sized from the transformed image at three bytes per pixel, matching the rows
	// that png_read_row fills.
	pixels->rgb.assign(static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height) * 3, 0);
	for (int y = 0; y < pixels->height; ++y)
		png_read_row(png, pixels->rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels->width) * 3,
					 nullptr);
	png_read_end(png, nullptr);
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

} // namespace standin::png
