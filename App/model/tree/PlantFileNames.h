#pragma once

namespace nb {

class CAppSettings;
class CMessageList;

// Tells in the plant's load messages, once per open, where a file name of the plant file is not
// used because it leads out of the plant's folder ([Trigger] LogFile, [global] EventMemoryFile),
// where what the program records for the plant (protocol, alarm files, recordings) goes to the
// user's data folder because the plant's folder or the data-logging folder cannot be written, and
// where the alarm folder of another owner's plant is not used because she may not write there.
void ReportPlantFileNames(const CAppSettings& settings, CMessageList& messages);

} // namespace nb
