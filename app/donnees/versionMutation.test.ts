import { describe, expect, it } from 'vitest';
import regles from '../../regles/droits_versions.json';
import { versionApresMutation } from './versionMutation';

// The same cases drive the team server's tests: page and server cannot drift apart.
interface CasVersion {
  cas: string;
  stockee: boolean;
  versionStockee?: unknown;
  base?: unknown;
  force?: boolean;
  attendu: { version?: number; conflit?: boolean };
}

describe('version after a team device change', () => {
  it.each((regles.versions as CasVersion[]).map((c) => [c.cas, c] as const))('%s', (_nom, c) => {
    const stockee = c.stockee ? ('versionStockee' in c ? { version_enregistrement: c.versionStockee } : {}) : undefined;
    const r = versionApresMutation(stockee, 'base' in c ? c.base : undefined, c.force === true);
    expect(r).toEqual(c.attendu.conflit ? { conflit: true } : { conflit: false, version: c.attendu.version });
  });
});
