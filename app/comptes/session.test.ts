import { describe, expect, it, vi } from 'vitest';
import type { Compte } from './compte';
import { hacherSecret } from './identifiants';
import {
  RAISON_DEMARRAGE,
  comptesProposes,
  delaiEcoule,
  identifiantInitial,
  nettoyerPin,
  sessionAuDemarrage,
  statutPin,
  verifierDeverrouillage,
  DELAI_VERROU_PRINCIPAL,
} from './session';

const compte = (identifiant: string, role: string, extra: Partial<Compte> = {}): Compte => ({
  id: `id-${identifiant}`,
  identifiant,
  nom_affiche: identifiant,
  nom_complet: identifiant.toUpperCase(),
  role,
  sel_hex: '00112233445566778899aabbccddeeff',
  pin_hash_hex: '',
  actif: true,
  cree_le: '2026-01-01T00:00:00.000Z',
  ...extra,
});

describe('session au démarrage', () => {
  const proprio = compte('Patron', 'proprietaire');
  const revoque = compte('vendeur', 'operateur', { actif: false });

  it('sans compte : ni compte courant ni verrou (installation)', () => {
    expect(sessionAuDemarrage([], 'x')).toEqual({ compte: null, verrouille: false, raison: '' });
  });
  it("le marqueur d'un compte actif rouvre la session", () => {
    expect(sessionAuDemarrage([proprio, revoque], proprio.id)).toEqual({
      compte: proprio,
      verrouille: false,
      raison: '',
    });
  });
  it.each([[null], ['inconnu'], ['id-vendeur']])('marqueur %s : verrouillé sur le premier compte', (marqueur) => {
    expect(sessionAuDemarrage([proprio, revoque], marqueur)).toEqual({
      compte: proprio,
      verrouille: true,
      raison: RAISON_DEMARRAGE,
    });
  });
});

describe('écran de verrouillage', () => {
  it('propose le propriétaire puis les autres comptes actifs par identifiant', () => {
    const liste = [
      compte('vendeur', 'operateur'),
      compte('zoe', 'lecteur', { actif: false }),
      compte('caissier', 'gestionnaire'),
      compte('Patron', 'proprietaire'),
    ];
    expect(comptesProposes(liste).map((c) => c.identifiant)).toEqual(['Patron', 'caissier', 'vendeur']);
    expect(identifiantInitial(liste)).toBe('Patron');
    expect(identifiantInitial([compte('seul', 'operateur', { actif: false })])).toBe('seul');
  });

  it('ne garde que six chiffres', () => {
    expect(nettoyerPin('12a3-45678')).toBe('123456');
    expect(nettoyerPin('١٢٣abc')).toBe('');
  });

  it.each([
    [0, false, false, 'Saisissez vos 6 chiffres'],
    [3, false, false, 'Saisie en cours : 3 / 6 chiffres'],
    [6, false, false, '6 / 6 chiffres saisis — prêt à déverrouiller'],
    [0, false, true, 'Code PIN erroné — saisissez vos 6 chiffres'],
    [6, true, false, 'Vérification sécurisée…'],
  ])('statut %i chiffres, vérification %s, erroné %s', (n, v, e, texte) => {
    expect(statutPin(n, v, e)).toBe(texte);
  });

  it('verrouille à 15 minutes pile, pas avant', () => {
    expect(delaiEcoule(DELAI_VERROU_PRINCIPAL, 0, DELAI_VERROU_PRINCIPAL)).toBe(true);
    expect(delaiEcoule(14 * 60000 + 50000, 0, DELAI_VERROU_PRINCIPAL)).toBe(false);
  });
});

describe('déverrouillage', () => {
  const ITER = 1000;
  const hacher = (pin: string, sel: string) => hacherSecret(pin, sel, ITER);

  it("accepte l'identifiant dans une autre casse et le bon PIN", async () => {
    const p = compte('Patron', 'proprietaire');
    p.pin_hash_hex = await hacher('246810', p.sel_hex);
    const r = await verifierDeverrouillage('  patron ', '246810', [p], hacher);
    expect(r).toEqual({ ok: true, compte: p });
  });

  it('refuse avec le bon message, sans calcul inutile', async () => {
    const p = compte('Patron', 'proprietaire');
    p.pin_hash_hex = await hacher('246810', p.sel_hex);
    const r = compte('vendeur', 'operateur', {
      actif: false,
      pin_hash_hex: await hacher('111111', 'aa'),
      sel_hex: 'aa',
    });
    const sansSel = compte('vieux', 'lecteur', { sel_hex: '', pin_hash_hex: '' });
    const espion = vi.fn(hacher);
    const cas: [string, string, string, boolean][] = [
      ['', '246810', 'Sélectionnez ou saisissez votre identifiant.', false],
      ['patron', '24681', 'Saisissez votre code PIN personnel à 6 chiffres.', false],
      ['inconnu', '246810', 'Identifiant introuvable sur cet appareil.', false],
      ['VENDEUR', '111111', 'Ce compte a été révoqué par le Propriétaire.', false],
    ];
    for (const [id, pin, message, pinErrone] of cas) {
      expect(await verifierDeverrouillage(id, pin, [p, r, sansSel], espion)).toEqual({ ok: false, message, pinErrone });
    }
    expect(espion).not.toHaveBeenCalled();
    expect(await verifierDeverrouillage('patron', '135790', [p], espion)).toEqual({
      ok: false,
      message: 'Code PIN incorrect. Veuillez réessayer.',
      pinErrone: true,
    });
    expect(espion).toHaveBeenCalledTimes(1);
    // Missing salt or digest: never opens.
    expect((await verifierDeverrouillage('vieux', '000000', [sansSel], hacher)).ok).toBe(false);
  });
});
