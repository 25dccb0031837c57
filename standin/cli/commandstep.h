// The command step of `hldhost eval`: a command sent to a plug-in object, with the user's part scripted beside it:
// the buttons pressed in the message boxes and questions it shows, the keyboard query from which ESC is held, and
// what the user does in the modal dialogs it opens. The step's record shows each modal dialog (its type, title,
// element tree with values, the messages it received with its answers, what its timers showed, its result), then
// the boxes shown and the keyboard queries made, what user areas were sent and drew, the threads started and the
// GUI thread's jobs run and dropped.
#pragma once

#include "scenefile.h"

#include <nlohmann/json.hpp>

#include <string>

namespace standin::commandstep
{

// The step {"command": {"object": NAME, "id": N}, "answers": [...], "esc": N, "dialog": [...], "fileSelect": [...],
// "files": {...}, "show": [ID, ...]}: makes the files in the run's scratch directory, scripts the user, runs the
// command and fills `record`, which lists the file selections with their answers, once there is a scratch directory
// its files with their sizes and digests, and the object's container values of the ids to show. False with the reason
// when the step is not of that form or the command cannot be sent; what was scripted and not used is then dropped, as
// it is after every step.
bool Run(const nlohmann::json& step, scenefile::Builder& builder, nlohmann::ordered_json* record, std::string* error);

// True for a step other than a command step that carries the user's part of one.
bool MisplacedScript(const nlohmann::json& step);

// Removes the scratch directory the run's command steps made files in, with everything in it.
void EndRun();

} // namespace standin::commandstep
