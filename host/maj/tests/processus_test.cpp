// Running a program and reading what it prints (the platform layer's part of the
// update commands). The test programs are small shell scripts: tests only.
#include <gtest/gtest.h>

#include "plateforme/processus.h"

using namespace vestra::plateforme;

TEST(ExecuterEtAttendre, SortiesEtCode) {
  const auto r = executerEtAttendre({"sh", "-c", "printf 'sortie\\n200'; printf 'erreur' >&2; exit 3"}, 1024, 10000);
  ASSERT_TRUE(std::holds_alternative<SortieProgramme>(r));
  const auto& s = std::get<SortieProgramme>(r);
  EXPECT_EQ(s.code, 3);
  EXPECT_EQ(s.sortie, "sortie\n200");
  EXPECT_EQ(s.erreurs, "erreur");
  EXPECT_FALSE(s.tronquee);
}

TEST(ExecuterEtAttendre, ArgumentsTelsQuels) {
  // No shell reads the arguments: quotes, semicolons and "$" arrive unchanged.
  const auto r = executerEtAttendre({"printf", "%s|%s", "a b;$HOME", "'\"`x`"}, 1024, 10000);
  ASSERT_TRUE(std::holds_alternative<SortieProgramme>(r));
  EXPECT_EQ(std::get<SortieProgramme>(r).sortie, "a b;$HOME|'\"`x`");
}

TEST(ExecuterEtAttendre, ProgrammeIntrouvable) {
  const auto r = executerEtAttendre({"vestra-programme-introuvable"}, 1024, 10000);
  ASSERT_TRUE(std::holds_alternative<EchecProgramme>(r));
  EXPECT_TRUE(std::get<EchecProgramme>(r).lancement);
  EXPECT_FALSE(std::get<EchecProgramme>(r).cause.empty());
  EXPECT_TRUE(std::get<EchecProgramme>(executerEtAttendre({}, 1, 1)).lancement);
}

TEST(ExecuterEtAttendre, LimiteDesSorties) {
  const auto r = executerEtAttendre({"sh", "-c", "head -c 200000 /dev/zero; head -c 70000 /dev/zero >&2"}, 1000, 10000);
  ASSERT_TRUE(std::holds_alternative<SortieProgramme>(r));
  const auto& s = std::get<SortieProgramme>(r);
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.sortie.size(), 1000u);
  EXPECT_EQ(s.erreurs.size(), 1000u);
  EXPECT_TRUE(s.tronquee);
}

TEST(ExecuterEtAttendre, DelaiDepasse) {
  // A program past its time limit is stopped and reported as such (not as a launch failure).
  const auto r = executerEtAttendre({"sleep", "30"}, 1024, 300);
  ASSERT_TRUE(std::holds_alternative<EchecProgramme>(r));
  EXPECT_FALSE(std::get<EchecProgramme>(r).lancement);
}

TEST(ExecuterEtAttendre, FinParSignal) {
  const auto r = executerEtAttendre({"sh", "-c", "kill -9 $$"}, 1024, 10000);
  ASSERT_TRUE(std::holds_alternative<SortieProgramme>(r));
  EXPECT_EQ(std::get<SortieProgramme>(r).code, 128 + 9);
}
