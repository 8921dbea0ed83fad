import { describe, expect, it, vi } from 'vitest';
import { capacitesRole } from '../comptes/roles';
import {
  TAILLE_HISTORIQUE,
  accesAutorise,
  continuerSaisie,
  demanderNavigation,
  depilerHistorique,
  etatInitial,
  quitterSansEnregistrer,
  traiterRetour,
  type Ecran,
  type EtatNavigation,
  type Navigation,
} from './navigation';

const proprio = capacitesRole('proprietaire');
const aller = (e: EtatNavigation, n: Navigation) => demanderNavigation(e, n, proprio, false) ?? e;
const ecran = (ecran: Ecran, reinitialiser = false): Navigation => ({ type: 'ecran', ecran, reinitialiser });
const retourSimple = (e: EtatNavigation) => traiterRetour(e, { surcouches: {}, emettre: () => false });

describe('historique', () => {
  it('A → B → C puis deux retours ramènent à B puis A', () => {
    let e = etatInitial('module1');
    e = aller(e, ecran('formation'));
    e = aller(e, ecran('aide'));
    e = aller(e, { type: 'module', moduleId: 'module3' });
    e = retourSimple(e);
    expect(e.ecran).toBe('aide');
    e = retourSimple(e);
    expect(e.ecran).toBe('formation');
    e = retourSimple(e);
    expect(e.ecran).toBe('accueil');
    expect(retourSimple(e)).toBe(e);
  });

  it('revenir à un module rétablit ce module', () => {
    let e = aller(etatInitial('module1'), { type: 'module', moduleId: 'module2' });
    e = aller(e, { type: 'module', moduleId: 'module4' });
    e = retourSimple(e);
    expect([e.ecran, e.moduleId]).toEqual(['module', 'module2']);
  });

  it("ouvrir l'accueil, ou demander la réinitialisation, vide l'historique", () => {
    let e = aller(aller(etatInitial('module1'), ecran('formation')), ecran('aide'));
    expect(aller(e, ecran('accueil')).historique).toEqual([]);
    e = aller(e, ecran('apropos', true));
    expect(e.historique).toEqual([]);
    // Without history, back from another screen goes home.
    expect(retourSimple(e).ecran).toBe('accueil');
  });

  it("ne garde que les 40 dernières positions et n'empile pas l'écran courant", () => {
    let e = etatInitial('module1');
    const cibles: Ecran[] = ['formation', 'aide'];
    for (let i = 0; i < 42; i++) e = aller(e, ecran(cibles[i % 2]));
    expect(e.historique).toHaveLength(TAILLE_HISTORIQUE);
    expect(e.historique[0]).toEqual({ ecran: 'aide' });
    expect(aller(e, ecran(e.ecran)).historique).toEqual(e.historique);
  });

  it('le dépilement ne passe pas par la garde du formulaire', () => {
    let e = aller(aller(etatInitial('module1'), ecran('aide')), { type: 'module', moduleId: 'module1' });
    e = { ...e, formulaireModifie: true, sousVue: 'formulaire' };
    const d = depilerHistorique(e);
    expect([d.ecran, d.formulaireModifie, d.sousVue, d.enAttente]).toEqual(['aide', false, 'liste', null]);
  });
});

describe('garde des modifications non enregistrées', () => {
  const sale = (): EtatNavigation => ({
    ...aller(aller(etatInitial('module1'), ecran('aide')), { type: 'module', moduleId: 'module2' }),
    formulaireModifie: true,
    sousVue: 'formulaire',
    tiroirModules: true,
  });

  it('retient la navigation, ferme les tiroirs et attend la confirmation', () => {
    const e = aller(sale(), ecran('accueil', true));
    expect(e.ecran).toBe('module');
    expect(e.enAttente).toEqual(ecran('accueil', true));
    expect(e.tiroirModules).toBe(false);
    const reste = continuerSaisie(e);
    expect([reste.ecran, reste.enAttente, reste.formulaireModifie, reste.sousVue]).toEqual([
      'module',
      null,
      true,
      'formulaire',
    ]);
    const part = quitterSansEnregistrer(e);
    expect([part.ecran, part.enAttente, part.formulaireModifie, part.historique]).toEqual(['accueil', null, false, []]);
  });

  it("garde aussi l'ouverture d'un autre module, puis l'exécute", () => {
    const e = aller(sale(), { type: 'module', moduleId: 'module5' });
    expect(e.moduleId).toBe('module2');
    const part = quitterSansEnregistrer(e);
    expect([part.moduleId, part.sousVue]).toEqual(['module5', 'liste']);
    expect(part.historique.at(-1)).toEqual({ ecran: 'module', moduleId: 'module2' });
  });

  it('le retour ferme la boîte de dialogue et reste sur le formulaire', () => {
    const e = aller(sale(), ecran('formation'));
    const r = retourSimple(e);
    expect([r.ecran, r.enAttente, r.formulaireModifie]).toEqual(['module', null, true]);
  });

  it('un écran refusé par les droits ne déclenche rien, même avec un formulaire modifié', () => {
    expect(demanderNavigation(sale(), ecran('parametres'), capacitesRole('lecteur'), false)).toBeNull();
  });
});

describe('accès par rôle', () => {
  const cas: [string, boolean, Ecran[]][] = [
    ['proprietaire', false, ['parametres', 'equipe', 'journal', 'mises_a_jour']],
    ['gestionnaire', false, ['journal', 'mises_a_jour']],
    ['operateur', false, ['mises_a_jour']],
    ['lecteur', false, ['mises_a_jour']],
    ['proprietaire', true, []],
  ];
  it.each(cas)('%s (secondaire : %s)', (role, secondaire, ouverts) => {
    const c = capacitesRole(role);
    for (const e of ['parametres', 'equipe', 'journal', 'mises_a_jour'] as Ecran[]) {
      expect(accesAutorise(e, c, secondaire)).toBe(ouverts.includes(e));
    }
    for (const e of ['accueil', 'module', 'formation', 'aide', 'apropos'] as Ecran[])
      expect(accesAutorise(e, c, secondaire)).toBe(true);
  });
});

describe('demande de retour', () => {
  const base = () => aller(etatInitial('module1'), ecran('aide'));

  it("traite le premier cas qui s'applique, dans l'ordre", () => {
    const emis: string[] = [];
    const emettre = (nom: string) => {
      emis.push(nom);
      return false;
    };
    const apercu = vi.fn();
    const sauvegarde = vi.fn();
    let e = { ...base(), tiroirPlus: true };
    expect(traiterRetour(e, { surcouches: { apercu, sauvegarde, calendrier: () => {} }, emettre })).toBe(e);
    expect(apercu).toHaveBeenCalledOnce();
    expect(emis).toEqual([]);

    // The viewer not consuming the request lets the calendar handle it.
    expect(traiterRetour(e, { surcouches: { visionneuse: () => {}, calendrier: () => {} }, emettre })).toBe(e);
    expect(emis).toEqual(['vestra-back-viewer', 'vestra-back-cal']);

    expect(traiterRetour(e, { surcouches: { sauvegarde }, emettre })).toBe(e);
    expect(sauvegarde).toHaveBeenCalledOnce();

    e = traiterRetour(e, { surcouches: {}, emettre });
    expect([e.ecran, e.tiroirPlus]).toEqual(['aide', false]);
  });

  it("un lecteur de document qui consomme la demande l'arrête", () => {
    const e = base();
    const emettre = vi.fn((nom: string) => nom === 'vestra-back-viewer');
    expect(traiterRetour(e, { surcouches: { visionneuse: () => {}, calendrier: () => {} }, emettre })).toBe(e);
    expect(emettre).toHaveBeenCalledTimes(1);
  });

  it("l'écran module peut consommer la demande ; sinon l'historique est dépilé", () => {
    const e = aller(base(), { type: 'module', moduleId: 'module1' });
    const annuleModule = (nom: string) => nom === 'vestra-back-module';
    expect(traiterRetour(e, { surcouches: {}, emettre: annuleModule })).toBe(e);
    expect(traiterRetour(e, { surcouches: {}, emettre: () => false }).ecran).toBe('aide');
  });

  it("la liste des conflits en attente est vidée avant de quitter l'écran", () => {
    const conflits = vi.fn();
    const e = base();
    expect(traiterRetour(e, { surcouches: { conflits }, emettre: () => false })).toBe(e);
    expect(conflits).toHaveBeenCalledOnce();
  });
});
