// check-layering MANIFEST ROOT: every include under ROOT against the targets of MANIFEST.
// Prints one line per problem and ends with 1 when there is any, with 2 when it cannot check.
#include <fstream>
#include <iostream>
#include <sstream>

#include "layering/LayeringCheck.h"

int main(int Count, char** Arguments)
{
    if (Count != 3)
    {
        std::cerr << "usage: check-layering MANIFEST ROOT\n";
        return 2;
    }
    try
    {
        std::ifstream In(Arguments[1], std::ios::binary);
        if (!In)
            throw std::runtime_error(std::string("cannot read ") + Arguments[1]);
        std::ostringstream Manifest;
        Manifest << In.rdbuf();
        std::filesystem::path Root = std::filesystem::path(Arguments[2]).lexically_normal();
        if (Root.filename().empty())
            Root = Root.parent_path();    // "src/" names the folder src
        const TLayering Layering = ReadLayeringManifest(Manifest.str());
        const TLayeringReport Report = CheckLayering(Layering, ReadSourceTree(Root), Root.filename().string());
        // Nothing to check means a wrong root or a manifest of another tree, not a clean one.
        if (Report.Files == 0)
            throw std::runtime_error("no file under " + Root.string() + " belongs to a target of the manifest");
        for (const std::string& Problem : Report.Problems)
            std::cout << Problem << '\n';
        std::cout << Report.Files << " files, " << Report.Includes << " includes checked, " << Report.Problems.size()
                  << (Report.Problems.size() == 1 ? " problem\n" : " problems\n");
        return Report.Problems.empty() ? 0 : 1;
    }
    catch (const std::exception& Error)
    {
        std::cerr << "check-layering: " << Error.what() << '\n';
        return 2;
    }
}
