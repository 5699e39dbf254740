#pragma once
// Keeps environment variables as they were: what a case sets for itself
// (a display, a video driver) must not reach the cases after it, nor the
// programs they start.

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FEnvScope
{
public:
	FEnvScope(std::initializer_list<const char *> names)
	{
		for (const char *name : names)
		{
			const char *value = getenv(name);
			Saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
		}
	}
	~FEnvScope()
	{
		for (const auto &[name, value] : Saved)
		{
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}
	FEnvScope(const FEnvScope &) = delete;
	FEnvScope &operator=(const FEnvScope &) = delete;

private:
	std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};
