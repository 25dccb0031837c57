// Quat::Blend over 1,000,000 pairs of unit quaternions, each with its own t, against a normalised lerp of the same
// pairs along the short arc written as a plain loop (the baseline), and Quat::Slerp over the same pairs. It prints the
// ratio of each to the baseline.
#include "hld_quaternion.h"

#include <benchmark/benchmark.h>

#include "ratioreporter.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

constexpr size_t PAIRS = 1000000;

struct Pair
{
	Quat a;
	Quat b;
	double t = 0.0;
};

// Unit quaternions spread over the whole sphere, so that both signs of the dot product and every angle between the
// ends come up; the same pairs on every run.
std::vector<Pair> MakePairs()
{
	std::mt19937_64 random(20261214);
	std::normal_distribution<double> normal;
	std::uniform_real_distribution<double> uniform(0.0, 1.0);
	const auto unit = [&] {
		Quat q;
		q.w = normal(random);
		q.v = {normal(random), normal(random), normal(random)};
		return Quat::Normalize(q);
	};
	std::vector<Pair> pairs(PAIRS);
	for (Pair& pair : pairs)
	{
		pair.a = unit();
		pair.b = unit();
		pair.t = uniform(random);
	}
	return pairs;
}

const std::vector<Pair>& Pairs()
{
	static const std::vector<Pair> pairs = MakePairs();
	return pairs;
}

// (1 - t) a + t b, with b's sign turned to the short arc, over its length.
Quat NormalisedLerp(const Quat& a, const Quat& b, double t)
{
	const double d = a.w * b.w + a.v.x * b.v.x + a.v.y * b.v.y + a.v.z * b.v.z;
	const double s = 1.0 - t;
	const double u = d < 0.0 ? -t : t;
	const double w = s * a.w + u * b.w;
	const double x = s * a.v.x + u * b.v.x;
	const double y = s * a.v.y + u * b.v.y;
	const double z = s * a.v.z + u * b.v.z;
	const double length = std::sqrt(w * w + x * x + y * y + z * z);
	Quat r;
	if (length == 0.0)
	{
		r.w = w;
		r.v = {x, y, z};
		return r;
	}
	r.w = w / length;
	r.v = {x / length, y / length, z / length};
	return r;
}

template <Quat (*INTERPOLATE)(const Quat&, const Quat&, double)>
void Interpolate(benchmark::State& state)
{
	const std::vector<Pair>& pairs = Pairs();
	std::vector<Quat> out(pairs.size());
	for (auto _ : state)
	{
		for (size_t i = 0; i < pairs.size(); ++i)
			out[i] = INTERPOLATE(pairs[i].a, pairs[i].b, pairs[i].t);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

void NormalisedLerpLoop(benchmark::State& state)
{
	Interpolate<NormalisedLerp>(state);
}

void QuatBlend(benchmark::State& state)
{
	Interpolate<Quat::Blend>(state);
}

void QuatSlerp(benchmark::State& state)
{
	Interpolate<Quat::Slerp>(state);
}

BENCHMARK(NormalisedLerpLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(QuatBlend)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(QuatSlerp)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
	// Blend and the baseline must agree where they should: at t = 0 and t = 1, and halfway, where both weights are
	// equal. A blend that does not is not worth timing.
	for (size_t i = 0; i < 1000; ++i)
		for (double t : {0.0, 0.5, 1.0})
		{
			const Pair& pair = Pairs()[i];
			const Quat blend = Quat::Blend(pair.a, pair.b, t);
			const Quat lerp = NormalisedLerp(pair.a, pair.b, t);
			const double difference = std::abs(blend.w - lerp.w) + std::abs(blend.v.x - lerp.v.x)
									  + std::abs(blend.v.y - lerp.v.y) + std::abs(blend.v.z - lerp.v.z);
			if (!(difference < 1e-9))
			{
				std::fprintf(stderr, "Quat::Blend and the normalised lerp disagree on pair %zu at t = %g\n", i, t);
				return 1;
			}
		}
	return RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		// Goals set from today's runs (about 1.7 and 6), with room: a slerp pays for its arc cosine and sines.
		reporter.PrintRatio("QuatBlend", "NormalisedLerpLoop", 2.5);
		reporter.PrintRatio("QuatSlerp", "NormalisedLerpLoop", 8.0);
	});
}
