// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  analyserInvitation,
  envoyerMutation,
  libelleAppareil,
  reconnecter,
  rejoindreEquipe,
  statutDemande,
  tirerSnapshot,
} from './client';
import { peutEtreSecondaire } from './indices';
import { CLE_PRINCIPAL, CLE_RECONNEXION, ecrireReconnexion, lireReconnexion } from './stockage';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => vi.unstubAllGlobals());

describe('reading what the collaborator types or pastes', () => {
  it.each([
    ['042817', { code: '042817' }],
    ['12a34b56', { code: '123456' }],
    ['  0428 17 ', { code: '042817' }],
    [
      'http://192.168.1.20:47820/rejoindre-equipe?invite=042817&express=1',
      { code: '042817', base: 'http://192.168.1.20:47820' },
    ],
    ['HTTPS://Boutique.local:47821/?x=1&INVITE=123456', { code: '123456', base: 'HTTPS://Boutique.local:47821' }],
    ['voici : /rejoindre-equipe?invite=654321', { code: '654321' }],
    // Five digits is not an invitation link: the first six digits of the whole text.
    ['http://192.168.1.20:47820/rejoindre-equipe?invite=04281', { code: '192168' }],
    ['?invite=0428170', { code: '042817' }],
  ])('%s', (saisie, attendu) => {
    expect(analyserInvitation(saisie)).toEqual(attendu);
  });

  it.each([
    ['Mozilla/5.0 (Linux; Android 14; SM-A155F)', 'Téléphone Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X)', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4)', 'Ordinateur Mac'],
    ['curl/8.0', 'Appareil collaborateur'],
  ])('device label of %s', (agent, libelle) => expect(libelleAppareil(agent)).toBe(libelle));
});

describe('whether the page may be a team device', () => {
  const i = (
    x: Partial<{ inviteParam: string; cheminRejoindre: boolean; serviParPrincipal: boolean; memorise: boolean }>,
  ) => ({
    inviteParam: '',
    cheminRejoindre: false,
    serviParPrincipal: false,
    memorise: false,
    ...x,
  });
  it.each([
    ['a principal with its host', i({}), true, false],
    ['a plain browser page', i({}), false, false],
    ['a page served by the principal', i({ serviParPrincipal: true }), false, true],
    ['the join path, even with a host', i({ cheminRejoindre: true }), true, true],
    ['an invitation in the address', i({ inviteParam: '042817' }), false, true],
    ['a remembered mode', i({ memorise: true }), true, true],
  ])('%s', (_nom, indices, hote, attendu) => expect(peutEtreSecondaire(indices, hote)).toBe(attendu));
});

describe('calls to the principal', () => {
  const reponses: { statut: number; corps?: unknown; entetes?: Record<string, string> }[] = [];
  const appels: { url: string; init?: RequestInit }[] = [];
  beforeEach(() => {
    reponses.length = 0;
    appels.length = 0;
    vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
      appels.push({ url, init });
      const r = reponses.shift();
      if (!r) throw new TypeError('Failed to fetch');
      return new Response(r.statut === 304 ? null : JSON.stringify(r.corps ?? {}), {
        status: r.statut,
        headers: { 'Content-Type': 'application/json', ...(r.entetes ?? {}) },
      });
    });
  });

  it('a pasted link stores its address and joins there even when no principal answers elsewhere', async () => {
    // Neither the stored address nor this page's origin answers as a principal.
    reponses.push(
      { statut: 500 },
      { statut: 404 },
      { statut: 200, corps: { ok: true, attente_approbation: true, demande_id: 'dem-1' } },
    );
    const r = await rejoindreEquipe(
      'http://10.0.0.9:47820/rejoindre-equipe?invite=042817&express=1',
      'Téléphone Android',
    );
    expect(r).toMatchObject({ ok: true, demande_id: 'dem-1' });
    expect(localStorage.getItem(CLE_PRINCIPAL)).toBe('http://10.0.0.9:47820');
    expect(appels.at(-1)!.url).toBe('http://10.0.0.9:47820/api/wifi/rejoindre');
    expect(JSON.parse(String(appels.at(-1)!.init!.body))).toEqual({
      code: '042817',
      device_label: 'Téléphone Android',
    });
  });

  it('a join request is polled and presented again with the secret handed to this device, then forgotten', async () => {
    reponses.push(
      { statut: 200, corps: { mode_principal: true } },
      { statut: 200, corps: { ok: true, attente_approbation: true, demande_id: 'dem-7', secret_demande: 's3cr3t' } },
      { statut: 200, corps: { ok: true, statut: 'en_attente' } },
      { statut: 200, corps: { mode_principal: true } },
      // Presented again by the same device: the request comes back without a new secret.
      { statut: 200, corps: { ok: true, attente_approbation: true, demande_id: 'dem-7' } },
      {
        statut: 200,
        corps: { ok: true, statut: 'acceptee', token: 'jeton', compte: { identifiant: 'awa' }, reconnect_secret: 'r' },
      },
      { statut: 404, corps: { ok: false, erreur: 'Demande expirée : saisissez à nouveau un code à 6 chiffres.' } },
    );
    await rejoindreEquipe('042817', 'Téléphone Android');
    await statutDemande('dem-7');
    expect(appels.at(-1)!.url).toBe('/api/wifi/statut-demande?demande_id=dem-7&secret_demande=s3cr3t');
    await rejoindreEquipe('042817', 'Téléphone Android');
    expect(JSON.parse(String(appels.at(-1)!.init!.body))).toMatchObject({ secret_demande: 's3cr3t' });
    expect(await statutDemande('dem-7')).toMatchObject({ statut: 'acceptee', token: 'jeton' });
    expect(appels.at(-1)!.url).toBe('/api/wifi/statut-demande?demande_id=dem-7&secret_demande=s3cr3t');
    // Handed over once: the device no longer holds the request's secret.
    await statutDemande('dem-7');
    expect(appels.at(-1)!.url).toBe('/api/wifi/statut-demande?demande_id=dem-7&secret_demande=');
  });

  it('a revoked reconnection forgets the record and says so', async () => {
    ecrireReconnexion({ identifiant: 'awa', reconnect_secret: 'secret', master_url: '' });
    reponses.push({ statut: 200 }, { statut: 401, corps: { erreur: 'Révoqué.', ok: false, revoque: true } });
    expect(await reconnecter()).toEqual({ ok: false, revoque: true, erreur: 'Révoqué.' });
    expect(lireReconnexion()).toBeNull();
    expect(localStorage.getItem(CLE_RECONNEXION)).toBeNull();
  });

  it('a pull sends the tag it holds and keeps the tables on 304', async () => {
    reponses.push({ statut: 200, corps: { ok: true, tables: {} }, entetes: { ETag: '"r7"' } }, { statut: 304 });
    const premier = await tirerSnapshot('jeton');
    expect(premier.etiquette).toBe('"r7"');
    const second = await tirerSnapshot('jeton', premier.etiquette);
    expect(second).toMatchObject({ inchange: true, reponse: { ok: true } });
    expect(new Headers(appels[1].init!.headers).get('If-None-Match')).toBe('"r7"');
  });

  it('a pull that fails on the network says the device is offline', async () => {
    expect((await tirerSnapshot('jeton')).reponse).toEqual({
      ok: false,
      erreur:
        "Hors du réseau : vos saisies sont gardées sur cet appareil et s'enverront dès le retour sur le Wi-Fi du patron.",
    });
  });

  it.each<[string, { statut: number; corps?: unknown }[], boolean, Record<string, unknown>]>([
    [
      "a role refusal says so, with the principal's detail",
      [{ statut: 403, corps: { ok: false, erreur: 'Rôle Lecteur : accès strictement en lecture seule.' } }],
      false,
      {
        ok: false,
        erreur: 'Votre rôle ne permet pas cette action. Rôle Lecteur : accès strictement en lecture seule.',
      },
    ],
    [
      'a role refusal without a text',
      [{ statut: 403, corps: {} }],
      false,
      { ok: false, erreur: 'Votre rôle ne permet pas cette action.' },
    ],
    [
      "a record the principal's check refuses",
      [{ statut: 400, corps: { ok: false, erreur: 'Enregistrement manquant.' } }],
      false,
      { ok: false, erreur: 'Enregistrement manquant.' },
    ],
    [
      'a change the principal could not keep',
      [{ statut: 503, corps: { ok: false, erreur: 'Disque plein.' } }],
      false,
      { ok: false, nonGardee: true, erreur: 'Disque plein.' },
    ],
    [
      'a 401 answered by a reconnection, then a conflict: the conflict, not a revocation',
      [
        { statut: 401, corps: { ok: false, erreur: 'Jeton expiré.' } },
        { statut: 200 },
        { statut: 200, corps: { ok: true, token: 'jeton-2' } },
        { statut: 409, corps: { ok: false, conflit: true, current: { id: 'v1' }, erreur: 'Conflit.' } },
      ],
      true,
      { ok: false, conflit: true, current: { id: 'v1' }, erreur: 'Conflit.' },
    ],
    [
      'a 401 again after a reconnection is a revocation',
      [
        { statut: 401, corps: { ok: false, erreur: 'Jeton expiré.' } },
        { statut: 200 },
        { statut: 200, corps: { ok: true, token: 'jeton-2' } },
        { statut: 401, corps: { ok: false, erreur: 'Encore.' } },
      ],
      true,
      { ok: false, revoque: true, erreur: 'Jeton expiré.' },
    ],
  ])('a sent change: %s', async (_cas, suite, enregistre, attendu) => {
    if (enregistre) ecrireReconnexion({ identifiant: 'awa', reconnect_secret: 'secret', master_url: '' });
    reponses.push(...suite);
    expect(await envoyerMutation('jeton', { op_uuid: 'o', type: 'upsert', table: 'ventes_factures' }, false)).toEqual(
      attendu,
    );
  });
});
