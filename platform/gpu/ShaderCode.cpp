/*
 * Maps HLSL vertex semantics to fixed GL attribute locations, and stores a compiled shader as a
 * line-based text record. One slot table serves both lookups: by declaration usage and index, and
 * by semantic name after normalizing it. A vertex declaration element and a shader input naming
 * the same semantic therefore reach the same location. serialize writes a magic line, then one
 * line per key, and puts the GLSL last. parse reads that layout back and takes everything after
 * the "glsl" line as the source, unchanged.
 */
#include "platform/gpu/ShaderCode.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "platform/gpu/d3d9.h"

namespace Thornwick::gpu {

namespace {

// parse compares only the leading characters of the text against this line before reading anything
// else.
const char kMagic[] = "ostrel-shader 1";

// location is the GL attribute index a semantic is bound to; a usage, index or name missing from
// the table gets -1 from both lookups.
struct SemanticSlot {
  const char* name;
  int usage;
  int index;
  int location;
};

// Sixteen attributes; the first seven are what the vertex declarations feed.
const SemanticSlot kSlots[] = {
    {"POSITION0", D3DDECLUSAGE_POSITION, 0, 0},      {"NORMAL0", D3DDECLUSAGE_NORMAL, 0, 1},
    {"TEXCOORD0", D3DDECLUSAGE_TEXCOORD, 0, 2},      {"TANGENT0", D3DDECLUSAGE_TANGENT, 0, 3},
    {"BINORMAL0", D3DDECLUSAGE_BINORMAL, 0, 4},      {"BLENDINDICES0", D3DDECLUSAGE_BLENDINDICES, 0, 5},
    {"BLENDWEIGHT0", D3DDECLUSAGE_BLENDWEIGHT, 0, 6}, {"TEXCOORD1", D3DDECLUSAGE_TEXCOORD, 1, 7},
    {"TEXCOORD2", D3DDECLUSAGE_TEXCOORD, 2, 8},      {"TEXCOORD3", D3DDECLUSAGE_TEXCOORD, 3, 9},
    {"TEXCOORD4", D3DDECLUSAGE_TEXCOORD, 4, 10},     {"TEXCOORD5", D3DDECLUSAGE_TEXCOORD, 5, 11},
    {"TEXCOORD6", D3DDECLUSAGE_TEXCOORD, 6, 12},     {"TEXCOORD7", D3DDECLUSAGE_TEXCOORD, 7, 13},
    {"COLOR0", D3DDECLUSAGE_COLOR, 0, 14},           {"COLOR1", D3DDECLUSAGE_COLOR, 1, 15},
};

void writeList(std::ostringstream& out, const char* key, const std::vector<std::string>& items) {
  out << key;
  for (const std::string& s : items) out << ' ' << s;
  out << '\n';
}

}  // namespace

int semanticLocation(int usage, int usageIndex) {
  for (const SemanticSlot& s : kSlots)
    if (s.usage == usage && s.index == usageIndex) return s.location;
  return -1;
}

// The name is normalized before the search, so "texcoord" and "TEXCOORD0" both find location 2.
int semanticLocation(const std::string& semantic) {
  std::string name = normalizeSemantic(semantic);
  for (const SemanticSlot& s : kSlots)
    if (name == s.name) return s.location;
  return -1;
}

// Uppercases the name and appends '0' when it does not end in a digit: "Color" gives "COLOR0",
// "texcoord1" gives "TEXCOORD1", and an empty name gives "0", which no slot matches.
std::string normalizeSemantic(const std::string& semantic) {
  std::string out;
  for (char c : semantic) out += (char)std::toupper((unsigned char)c);
  if (out.empty() || !std::isdigit((unsigned char)out.back())) out += '0';
  return out;
}

// The glsl key must stay last, because parse treats every byte after its line as shader source.
std::string ShaderCode::serialize() const {
  std::ostringstream out;
  out << kMagic << '\n';
  out << "stage " << (stage == ShaderStage::Vertex ? "vs" : "ps") << '\n';
  out << "float " << floatRegisters << '\n';
  out << "int " << intRegisters << '\n';
  out << "samplers";
  for (int s : samplers) out << ' ' << s;
  out << '\n';
  writeList(out, "inputs", inputs);
  writeList(out, "outputs", outputs);
  out << "glsl\n" << glsl;
  return out.str();
}

// Keys other than glsl may come in any order. A key it does not know refuses the whole text, and
// so does a text that ends without a glsl line, lacks a stage line, or has empty source. A
// repeated samplers, inputs or outputs line adds to the list rather than replacing it.
bool ShaderCode::parse(const char* text, ShaderCode& out) {
  if (!text || std::strncmp(text, kMagic, sizeof kMagic - 1) != 0) return false;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  out = ShaderCode();
  bool sawStage = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "glsl") {
      std::ostringstream rest;
      // Copying the stream buffer keeps the remaining text byte for byte, newlines included.
      rest << in.rdbuf();
      out.glsl = rest.str();
      return sawStage && !out.glsl.empty();
    }
    if (key == "stage") {
      std::string s;
      words >> s;
      if (s != "vs" && s != "ps") return false;
      out.stage = s == "vs" ? ShaderStage::Vertex : ShaderStage::Pixel;
      sawStage = true;
    } else if (key == "float") {
      words >> out.floatRegisters;
    } else if (key == "int") {
      words >> out.intRegisters;
    } else if (key == "samplers") {
      for (int s; words >> s;) out.samplers.push_back(s);
    } else if (key == "inputs" || key == "outputs") {
      auto& list = key == "inputs" ? out.inputs : out.outputs;
      for (std::string s; words >> s;) list.push_back(s);
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace Thornwick::gpu
