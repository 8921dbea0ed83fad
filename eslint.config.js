// Lint of the page and its tools: TypeScript rules, hook rules, and the page's layers.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import boundaries from 'eslint-plugin-boundaries';
import globals from 'globals';

// Layers of the page, bottom up: a folder imports only from folders of a lower rank
// (and from itself). Features of one rank never import each other.
const COUCHES = [
  ['commun'],
  ['donnees'],
  ['natif'],
  ['documents'],
  ['comptes'],
  ['coquille'],
  ['modules', 'sauvegarde', 'synchro', 'equipe', 'secondaire', 'maj', 'formation'],
  ['ecrans'],
];
const rang = new Map(COUCHES.flatMap((noms, i) => noms.map((n) => [n, i])));
// app/main.tsx sits above them all and is left unclassified.
const elements = [...rang.keys()].map((n) => ({ type: n, pattern: `app/${n}` }));
const politiques = [...rang.entries()].map(([nom, r]) => ({
  from: { element: { type: nom } },
  allow: {
    to: { element: { types: [nom, ...[...rang.entries()].filter(([, r2]) => r2 < r).map(([n]) => n)] } },
  },
}));

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/', 'build/', 'host/', 'test-results/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['app/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks, boundaries },
    settings: {
      'boundaries/elements': elements,
      'boundaries/include': ['app/**/*'],
      'import/resolver': { typescript: { project: 'tsconfig.json' } },
    },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          policies: politiques,
          message:
            'Couches : {{ from.element.type }} ne peut pas importer {{ to.element.type }} (une couche importe seulement celles du dessous).',
        },
      ],
      'boundaries/no-unknown': 'off',
    },
  },
);
