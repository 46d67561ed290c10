#pragma once
// A headless GL device in a scratch working directory of its own, holding
// "./assets/mesh/" for the test's files and "./assets/shader/" (the game's
// shaders), with a mesh manager over a scene of no lights.
#include <unistd.h>

#include <memory>

#include "graphics/GraphicsTest.h"
#include "graphics/MeshFileBuilder.h"
#include "graphics/MeshManager.h"

namespace meshtest {

using namespace graphicstest;

class MeshDeviceTest : public ::testing::Test {
 protected:
  static constexpr UINT kSize = 64;

  void SetUp() override {
    // llvmpipe's rasteriser threads, once they have sampled a texture with
    // a mip filter, crash LeakSanitizer's thread tracer at exit (the tracer
    // itself takes signal 11; no report comes of it). Drawing on the main
    // thread alone keeps the leak check working.
    setenv("LP_NUM_THREADS", "0", 0);
    previous = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("ostrel_mesh_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets" / "mesh");
    std::filesystem::create_directory_symlink(SHADER_DIR, dir / "assets" / "shader");
    std::filesystem::current_path(dir);
    std::string why;
    dx = makeHeadlessDevice(kSize, window, why);
    if (!dx) GTEST_SKIP() << "no headless GL device here: " << why;
    manager = std::make_unique<MeshManager>(dx.get(), &scene);
  }

  void TearDown() override {
    manager.reset();
    dx.reset();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }

  void write(const std::string& name, const Bytes& bytes) { bytes.write(dir / "assets" / "mesh" / name); }

  FakeWindow window;
  std::unique_ptr<DX9Device> dx;
  MeshScene scene;
  std::unique_ptr<MeshManager> manager;
  std::filesystem::path dir, previous;
};

// A parallel view down -z: x and y scaled by 1.6 (column vectors, stored
// row by row) and handed over transposed, as the graphics frame does.
inline Matrix4 orthoT() {
  Matrix4 m = Matrix4::identity();
  m(0, 0) = 1.6f, m(1, 1) = 1.6f, m(2, 2) = -0.4f, m(2, 3) = 0.5f;
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t(c, r) = m(r, c);
  return t;
}

}  // namespace meshtest
