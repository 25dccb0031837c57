#include "utf8.h"

namespace pasteboard_bridge
{

bool IsUtf8(std::string_view bytes)
{
	const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
	const auto* end = p + bytes.size();
	while (p < end)
	{
		const unsigned char lead = *p;
		if (lead < 0x80)
		{
			++p;
			continue;
		}
		// The length of the sequence and the range its second byte must lie in; the narrowed ranges after E0, ED, F0
		// and F4 exclude the overlong forms, the surrogates and what lies above U+10FFFF.
		int length = 0;
		unsigned char low = 0x80;
		unsigned char high = 0xBF;
		if (lead >= 0xC2 && lead <= 0xDF)
			length = 2;
		else if (lead >= 0xE0 && lead <= 0xEF)
		{
			length = 3;
			if (lead == 0xE0)
				low = 0xA0;
			else if (lead == 0xED)
				high = 0x9F;
		}
		else if (lead >= 0xF0 && lead <= 0xF4)
		{
			length = 4;
			if (lead == 0xF0)
				low = 0x90;
			else if (lead == 0xF4)
				high = 0x8F;
		}
		else
			return false;
		if (end - p < length || p[1] < low || p[1] > high)
			return false;
		for (int i = 2; i < length; ++i)
		{
			if (p[i] < 0x80 || p[i] > 0xBF)
				return false;
		}
		p += length;
	}
	return true;
}

} // namespace pasteboard_bridge
