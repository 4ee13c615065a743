// The page's lint: the React hooks rules, so that a hook is called in the same order on every render
// and an effect or memo lists every value it reads; and the one clock, so that nothing reads the
// time but the page's clock (src/clock/clock.ts), which tests replace. Formatting is Prettier's and
// the folder rules are dependency-cruiser's; this checks only what neither of them sees. Each rule
// is tried on a fixture in scripts/lintRules/.
import tsParser from "@typescript-eslint/parser";
import reactHooks from "eslint-plugin-react-hooks";

const READ_THE_CLOCK = "The time is read through the page's Clock (src/clock/clock.ts), handed in from appRuntime.";

export default [
  { ignores: ["desktop-dist/", "node_modules/", "src/reader/fixtures/", "scripts/lintRules/fixtures/"] },
  {
    files: ["src/**/*.{ts,tsx}"],
    languageOptions: { parser: tsParser, parserOptions: { ecmaFeatures: { jsx: true } } },
    plugins: { "react-hooks": reactHooks },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    // The clock itself reads the time; tests and their kits wait on the real time for what they need.
    ignores: ["src/clock/clock.ts", "src/**/*.test.{ts,tsx}", "src/**/*TestKit.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "CallExpression[callee.object.name='Date'][callee.property.name='now']", message: READ_THE_CLOCK },
        { selector: "NewExpression[callee.name='Date'][arguments.length=0]", message: READ_THE_CLOCK },
        { selector: "MemberExpression[object.name='performance'][property.name='now']", message: READ_THE_CLOCK },
      ],
    },
  },
];
