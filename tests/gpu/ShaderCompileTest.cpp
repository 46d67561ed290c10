// HLSL compiled at load time, without GL: what the compiler keeps of each
// shader, and the messages it gives for sources it cannot take.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gpu/ShaderCode.h"
#include "platform/gpu/d3dx9.h"

using namespace Thornwick::gpu;

namespace {

struct Result {
  // hr starts as E_FAIL, so a Result that was never filled reads as a failure.
  HRESULT hr = E_FAIL;
  ShaderCode code;
  std::string errors;
};

// The entry point is always "main". code, errors and table are released here, and only the parsed
// ShaderCode and the error text are returned. On failure r.code stays default.
Result compile(const std::string& file, const char* profile) {
  Result r;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  ID3DXConstantTable* table = nullptr;
  r.hr = D3DXCompileShaderFromFileA(file.c_str(), nullptr, nullptr, "main", profile, D3DXSHADER_OPTIMIZATION_LEVEL3,
                                    &code, &errors, &table);
  if (code) {
    // The code buffer holds ShaderCode's serialized text, not bytecode.
    EXPECT_TRUE(ShaderCode::parse((const char*)code->GetBufferPointer(), r.code));
    // The buffer's size is the text plus its terminating NUL, so parse can read it as a C string.
    EXPECT_EQ(code->GetBufferSize(), strlen((const char*)code->GetBufferPointer()) + 1);
    code->Release();
  }
  if (errors) {
    r.errors = (const char*)errors->GetBufferPointer();
    errors->Release();
  }
  if (table) table->Release();
  return r;
}

// The path is relative to the working directory, and the compiler's messages quote it as given
// here.
std::string fixture(const char* name) { return std::string("tests/gpu/fixtures/") + name; }

TEST(ShaderCompile, KeepsWhatTheDeviceNeeds) {
  Result vs = compile(fixture("glyphs.vs"), "vs_3_0");
  ASSERT_EQ(vs.hr, D3D_OK) << vs.errors;
  EXPECT_EQ(vs.code.stage, ShaderStage::Vertex);
  // TEXCOORD0 is read only to be multiplied by 0, and drops out.
  EXPECT_EQ(vs.code.inputs, (std::vector<std::string>{"POSITION0", "TEXCOORD1", "TEXCOORD2"}));
  EXPECT_EQ(vs.code.outputs, (std::vector<std::string>{"COLOR0"}));
  EXPECT_NE(vs.code.glsl.find("#version 330"), std::string::npos);

  Result quad = compile(fixture("quad.vs"), "vs_3_0");
  ASSERT_EQ(quad.hr, D3D_OK) << quad.errors;
  // floatRegisters is one more than the highest constant register used: a matrix in c0 to c3 gives
  // 4, and c10 gives 11, which is also the size of the GLSL array ps_c.
  EXPECT_EQ(quad.code.floatRegisters, 4);  // the matrix at c0-c3

  Result ps = compile(fixture("register9.ps"), "ps_3_0");
  ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
  EXPECT_EQ(ps.code.floatRegisters, 11);  // up to c10
  EXPECT_NE(ps.code.glsl.find("ps_c[11]"), std::string::npos);

  Result ints = compile(fixture("ints.ps"), "ps_3_0");
  ASSERT_EQ(ints.hr, D3D_OK) << ints.errors;
  EXPECT_EQ(ints.code.intRegisters, 3);
  EXPECT_EQ(ints.code.floatRegisters, 0);

  Result cube = compile(fixture("cube.ps"), "ps_3_0");
  ASSERT_EQ(cube.hr, D3D_OK) << cube.errors;
  // samplers lists the sampler registers in use. A cube lookup on s1 declares samplerCube ps_s1.
  EXPECT_EQ(cube.code.samplers, (std::vector<int>{1}));
  EXPECT_NE(cube.code.glsl.find("samplerCube ps_s1"), std::string::npos);
}

TEST(ShaderCompile, SyntaxErrorGivesTheCompilersMessage) {
  Result r = compile(fixture("syntax.ps"), "ps_3_0");
  EXPECT_EQ(r.hr, E_FAIL);
  // Messages carry the file name and line, so the check fails if either is missing.
  EXPECT_NE(r.errors.find("tests/gpu/fixtures/syntax.ps:6"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("ERROR"), std::string::npos) << r.errors;
}

TEST(ShaderCompile, RefusalsNameTheirReason) {
  struct Case {
    std::string file;
    const char* profile;
    const char* message;
  } cases[] = {
      {fixture("position.vs"), "vs_3_0", "write the position as SV_Position"},
      {fixture("colour.ps"), "ps_2_0", "unsupported profile 'ps_2_0'"},
      {fixture("missing.ps"), "ps_3_0", "tests/gpu/fixtures/missing.ps: it is missing"},
      {"tests/gpu/fixtures", "ps_3_0", "tests/gpu/fixtures: it is a folder, not a file"},
      // A shader that does nothing is no shader: the file is named at once,
      // not a warning at every draw.
      {fixture("empty.vs"), "vs_3_0", "tests/gpu/fixtures/empty.vs: it has no function main, the shader's entry point"},
      {fixture("noentry.vs"), "vs_3_0", "tests/gpu/fixtures/noentry.vs: it has no function main, the shader's entry point"},
      {fixture("noposition.vs"), "vs_3_0", "tests/gpu/fixtures/noposition.vs: the vertex shader writes no position"},
      {fixture("ints.vs"), "vs_3_0", "integer constants are for pixel shaders only"},
  };
  // Each refusal returns E_FAIL, and its message must contain the expected text as a substring.
  // The case with the folder path shows that a directory is refused before anything is compiled.
  for (const Case& c : cases) {
    Result r = compile(c.file, c.profile);
    EXPECT_EQ(r.hr, E_FAIL) << c.file;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

TEST(ShaderCode, SerializedFormRoundTripsAndRejectsOtherText) {
  ShaderCode code;
  code.stage = ShaderStage::Pixel;
  code.floatRegisters = 29;
  code.intRegisters = 9;
  code.samplers = {0, 4};
  code.inputs = {"TEXCOORD0", "NORMAL0"};
  code.glsl = "#version 330\nvoid main() {}\n";
  ShaderCode back;
  // serialize followed by parse restores every field set above.
  ASSERT_TRUE(ShaderCode::parse(code.serialize().c_str(), back));
  EXPECT_EQ(back.stage, ShaderStage::Pixel);
  EXPECT_EQ(back.floatRegisters, 29);
  EXPECT_EQ(back.intRegisters, 9);
  EXPECT_EQ(back.samplers, code.samplers);
  EXPECT_EQ(back.inputs, code.inputs);
  EXPECT_EQ(back.glsl, code.glsl);
  // parse refuses HLSL source, a null pointer, and a header whose stage is not one it knows.
  EXPECT_FALSE(ShaderCode::parse("float4 main() : COLOR0 { return 0; }", back));
  EXPECT_FALSE(ShaderCode::parse(nullptr, back));
  EXPECT_FALSE(ShaderCode::parse("ostrel-shader 1\nstage gs\nglsl\nx", back));
}

TEST(ShaderCode, SemanticLocationsFollowTheSharedTable) {
  struct {
    const char* semantic;
    int location;
  } cases[] = {{"POSITION", 0}, {"normal", 1}, {"TEXCOORD0", 2}, {"TANGENT", 3},       {"BINORMAL0", 4},
               {"BLENDINDICES", 5}, {"BLENDWEIGHT", 6}, {"TEXCOORD1", 7}, {"TEXCOORD7", 13}, {"COLOR1", 15},
               {"PSIZE", -1}};
  // The match ignores case ("normal" gives 1), and a semantic with no index counts as index 0.
  // TEXCOORD0 is at 2, while TEXCOORD1 to TEXCOORD7 sit at 7 to 13. PSIZE has no location and
  // gives -1.
  for (auto& c : cases) EXPECT_EQ(semanticLocation(c.semantic), c.location) << c.semantic;
  // Asking by D3DDECLUSAGE and index reads the same table: TEXCOORD index 2 gives 8, and
  // BLENDINDICES index 0 gives 5, as the names do.
  EXPECT_EQ(semanticLocation(D3DDECLUSAGE_TEXCOORD, 2), 8);
  EXPECT_EQ(semanticLocation(D3DDECLUSAGE_BLENDINDICES, 0), 5);
}

}  // namespace
