// The host's user areas: custom-drawn elements of a dialog window. A dialog attaches one to an element and gets a
// handle of the host's; when the window opens, the area gets its opening messages (init, minimum size, size, values)
// and draws itself whole. What each area is sent, with its answer, and what it draws (pen, text colours, filled
// rectangles) are recorded in order, so a test can read what it drew and send it input, a new size or a redraw.
//
// Areas are blocks of the host allocator, so a test can refuse one. A handle the host did not make is answered as a
// failure, never looked behind.
#pragma once

#include "hldos.h"

#include <string>
#include <vector>

namespace standin::userareas
{

// Attaches an area for `object` to an element of a window whose dialog reports to `callback`; the area starts at the
// element's size. Null when memory is short.
void* Attach(void* window, hld::DialogMessageCallback callback, int element, void* object, int flags, int width,
			 int height);
// The area attached last to an element of a window, or null.
void* AreaOf(const void* window, int element);
// Sends the window's areas their opening messages and has them draw themselves whole.
void Open(const void* window);
// A message the dialog sends an area's element: a draw message redraws the area whole, any other is passed on. The
// area's answer.
int ElementMessage(void* area, const BaseContainer* msg);
// The window is gone: its areas reach no dialog any more.
void WindowFreed(const void* window);

// What the user does with the pointer or the keyboard inside an area: a device ('mous', 'keyb'), the channel
// (a button or a key), and the point in the area's space.
struct Input
{
	int device;
	int channel;
	int x = 0;
	int y = 0;
};
// Sends an area an input message: Int32 'idev' the device, 'ipca' the channel, 3 and 4 the point. Its answer; 0 for
// a handle the host did not make.
int SendInput(void* area, const Input& input);
// Gives an area a new size, sends it the size message and has it draw itself whole.
void Resize(void* area, int width, int height);
// Has an area draw itself whole; its answer.
int Draw(void* area);
// The factor areas report for their pixels (1 unless set).
void SetAreaFactor(double factor);

// The areas alive, in the order they were attached.
std::vector<const void*> Areas();
// Every message sent to an area as "#<element> <id> -> <answer>" (four-letter ids as text) and every drawing call
// as "#<element> pen ...", "#<element> fill x1 y1 x2 y2" and the like, in order.
std::vector<std::string> Log();
void ClearLog();

// Forgets the log and frees areas a test left.
void Reset();

} // namespace standin::userareas
