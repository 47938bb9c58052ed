// Loading the module: the default path, a missing file, and the exports of the real module.
#include <cstdlib>
#include <string>

#include "hostapp/plugin_module.h"
#include "tests/hostapp/host_fixture.h"

namespace {

// Checks how the module file is chosen, what a failed load leaves behind, and that the real module
// can create an object. This helper changes the environment of the whole process, so the first
// test ends by unsetting the variable; otherwise the last test, which loads from DefaultPath,
// would look for the wrong file. Null removes the variable, which on Windows is done by storing an
// empty value.
void SetPluginVariable(const char* value) {
#if defined(_WIN32)
    _putenv_s("IMBREL_PLUGIN", value == nullptr ? "" : value);
#else
    if (value == nullptr) {
        unsetenv("IMBREL_PLUGIN");
    } else {
        setenv("IMBREL_PLUGIN", value, 1);
    }
#endif
}

TEST(PluginModule, DefaultPathIsBesideTheExecutableUnlessNamed) {
    SetPluginVariable(nullptr);
    const std::string beside = hostapp::PluginModule::DefaultPath();
    EXPECT_NE(beside.find("imbrel-import."), std::string::npos);
    EXPECT_NE(beside.find_first_of("/\\"), std::string::npos);
    SetPluginVariable("elsewhere/other-module");
    EXPECT_EQ(hostapp::PluginModule::DefaultPath(), "elsewhere/other-module");
    SetPluginVariable(nullptr);
    // Getting the first path back shows that the variable is read on each call, not remembered.
    EXPECT_EQ(hostapp::PluginModule::DefaultPath(), beside);
}

TEST(PluginModule, AMissingModuleIsReportedAndNothingIsResolved) {
    hostapp::PluginModule module;
    std::string error;
    EXPECT_FALSE(module.Load("no-such-folder/imbrel-import.missing", &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
    EXPECT_FALSE(module.Loaded());
    EXPECT_EQ(module.getInterface, nullptr);
    void* out = nullptr;
    // With getInterface null, the wrapper must report an error instead of calling through it.
    EXPECT_NE(module.CreateInterface(nullptr, zel_id::kRegister, &out), kZelOk);
}

TEST_F(HostTest, LoadsTheModuleAndCreatesItsObjects) {
    hostapp::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.Load(hostapp::PluginModule::DefaultPath(), &error)) << error;
    ASSERT_NE(module.getClassForm, nullptr);
    ASSERT_NE(module.getClassInfo, nullptr);
    ASSERT_NE(module.getClassObject, nullptr);
    ASSERT_NE(module.canUnloadNow, nullptr);

    hostapp::HostInstance* owner = host.NewInstance();
    void* object = nullptr;
    ASSERT_EQ(module.CreateInterface(owner, zel_id::kRegister, &object), kZelOk);
    EXPECT_EQ(module.canUnloadNow(), kZelErr_ModuleBusy);
    // One reference is the host's own and two were taken when the object was created.
    EXPECT_EQ(owner->References(), 3u);
    static_cast<IZelRegister*>(object)->Release();
    EXPECT_EQ(module.canUnloadNow(), kZelOk);
    EXPECT_TRUE(host.Clean()) << host.Describe();
}

}  // namespace
