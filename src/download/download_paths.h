#pragma once

#include <string>

// Where downloads land: ExeFolder + "更新精靈\\". Files stay there after the
// wizard ends; the extraction reads them from there.
std::string DownloadFolderOf(const std::string& exeFolder);

// The local file name of an update file: the URI's text after its last '/'.
std::string FileNameOfUri(const std::string& uri);

// True when `name` names a file inside the download folder and nothing else:
// not empty, not "." or "..", no separator, drive colon, wildcard or control
// character. The update list comes from the network; a name such as
// "..\\..\\x" must not write outside the folder.
bool IsUsableLocalFileName(const std::string& name);
