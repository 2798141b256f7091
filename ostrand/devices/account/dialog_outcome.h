#pragma once
// What a finished "confirm" of an administration dialog means for the dialog: stay open
// (refused or failed, the operator was told why) or close (stored, or nothing left to store
// because another copy of the program deleted the row); the owner then reloads its lists.
enum class DialogOutcome { stay, done };
