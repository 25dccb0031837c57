// A plug-in's resource data as the host loads it from the plug-in's resource directory: its string table, read from
// strings.txt there (the format is described at its reader), and the parameter kinds its description resources
// declare. Resource files that are there but cannot be read are kept as warnings for hldhost to show.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace standin::resources
{

// The strings of a string table's text, by id; false with the reason (`path` and the line) when a line is not one.
bool ParseStringTable(std::istream& text, const std::string& path, std::map<int, std::string>* strings,
					  std::string* error);

// The kinds of the parameters a plug-in declares in the description resource `name`: description/<name>.res in its
// resource directory, written as the host's own descriptions are,
//
//     CONTAINER Oname
//     {
//         NAME Oname;
//         INCLUDE Obase;
//         GROUP ID_OBJECTPROPERTIES
//         {
//             LONG 1101 { CYCLE { 0; 1; } }   // a comment
//             BOOL 1103 { }
//         }
//     }
//
// An element is a keyword and its id, then its options in braces, which are skipped. LONG and BOOL hold an Int32,
// REAL a Float, VECTOR a vector, STRING a string, LINK a link and FILENAME a file name; any other keyword followed by
// an id (a button, a separator) holds no value the host keeps a kind for. The elements of containers and groups are
// read whatever their names; an included container's are the host's own and are not looked for. The kinds go to
// `kinds` as container value types, by id; a file that is not there declares nothing and is no failure; false with
// the reason (the path and the line) when it cannot be read, its braces do not pair, a value keyword has no id after
// it or an id is given twice.
bool ReadDescriptionKinds(const std::string& directory, const std::string& name, std::map<int, int>* kinds,
						  std::string* error);
// The resource directory the host read last (empty before any): a plug-in registers its descriptions while it
// starts, right after the host has read its resources.
std::string LastDirectory();

// Data handles the host has handed out and not yet got back.
int LiveHandles();

// A resource file the host found but could not read (a string table, a bitmap): the plug-in gets no data, as it
// asked, and the reader's message is kept. A file that is not there is no warning: a plug-in may look for files it
// can do without. A resource directory without its string table counts as found and unreadable, since the host then
// gives the plug-in none of its resources.
void ReportUnreadable(const std::string& message);
// The messages kept since the last call, oldest first; the list is empty afterwards.
std::vector<std::string> TakeUnreadable();
// Forgets the kept messages.
void Reset();

} // namespace standin::resources
