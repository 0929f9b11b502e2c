#pragma once

#include <optional>
#include <string>
#include <vector>

// The downloads folder below a program folder: `exeFolder` + "更新精靈\\"
// (the wizard's own downloads folder is DownloadFolder in app/app_folders.h).
// Files stay there after the wizard ends; the extraction reads them there.
std::string DownloadFolderOf(const std::string& exeFolder);

// The local file name of an update file: the URI's text after its last '/'.
std::string FileNameOfUri(const std::string& uri);

// True when `name` names a file inside the download folder and nothing else:
// not empty, not "." or "..", no separator, drive colon, wildcard or control
// character. The update list comes from the network; a name such as
// "..\\..\\x" must not write outside the folder.
bool IsUsableLocalFileName(const std::string& name);

// The name a file's body is received under, beside the file itself, until it
// is complete and checked.
std::string PartialFileNameOf(const std::string& name);

// The first file name of `uris` (as FileNameOfUri gives it) that would land
// on a file named before it: the same name in ASCII letters of either case,
// as the download folder does not tell them apart, or the name another
// file's part is received under. Empty when every name stands alone.
std::optional<std::string> RepeatedLocalName(const std::vector<std::string>& uris);
