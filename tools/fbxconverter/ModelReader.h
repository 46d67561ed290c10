#pragma once
// Reading a model with assimp, and why a model cannot be read.
//
// assimp's own texts are written for its developers ("Validation failed:
// aiMesh::mBones is non-null although there are no bones"), and some
// refusals come with no text at all (a scene it flags incomplete). The
// reasons here say what is wrong with the model in words its maker can act
// on, and keep assimp's text where there is nothing better to say: a reason
// is never empty.
#include <string>

struct aiScene;
namespace Assimp {
class Importer;
}

namespace fbxconverter {

// The scene of the model at `path` read with the post-processing `steps`,
// owned by `importer`; null with the reason in `reason` when it cannot be
// read or holds no mesh. A crash inside assimp's reader (assimp 5.2 has one
// on a glTF skin without inverse bind matrices) ends the program with a
// refusal naming the file, exit status 1, in place of a crash.
const aiScene* readModel(Assimp::Importer& importer, const std::string& path, unsigned steps, std::string& reason);

// The reason for assimp's error text `text` from reading `path`.
std::string readFailure(const Assimp::Importer& importer, const std::string& path, const std::string& text);

}  // namespace fbxconverter
