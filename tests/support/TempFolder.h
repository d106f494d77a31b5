#pragma once
// A folder of the test's own in the system's temporary folder, made fresh and removed with
// everything in it when the object goes (a failed assertion included; write permission given
// back first), so no run leaves anything behind and no test can reach another's files.
#include <string>

class TTempFolder
{
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // A path inside the folder.
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};
