// The fixture of the registration, resource, bitmap and drawing tests: the bridge test's bound program and host
// table, with a scratch directory for the resource files a test writes.
#pragma once

#include "bridgetest.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace registrationtest
{

class RegistrationTest : public bridgetest::BridgeTest
{
protected:
	void TearDown() override
	{
		hld::path_storage = nullptr;
		_scratch.reset();
		BridgeTest::TearDown();
	}

	const std::string& Directory()
	{
		if (!_scratch)
			_scratch.emplace();
		return _scratch->Path();
	}

	// Writes a file below the scratch directory, making its folders; answers its path.
	std::string WriteFile(const std::string& relative, const std::string& content)
	{
		const std::filesystem::path path = std::filesystem::path(Directory()) / relative;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path) << content;
		return path.string();
	}

private:
	std::optional<bridgetest::ScratchDirectory> _scratch;
};

} // namespace registrationtest
