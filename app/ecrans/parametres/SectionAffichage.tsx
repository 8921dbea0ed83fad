// Form display preferences, and the ways to the updates screen, the encrypted backup
// and the sample records.
import { useEffect, useRef, useState } from 'react';
import { Bouton } from '../../commun/ui/Bouton';
import { useCoquille } from '../../coquille/contexte';
import {
  BORNES_ECART,
  BORNES_HAUTEUR,
  affichageParDefaut,
  appliquerAffichage,
  lireAffichage,
  type Affichage,
} from '../../donnees/apparence';
import { effacerExemples, genererExemples } from '../../donnees/fiches';
import { CarteSauvegardeAuto } from '../../sauvegarde/CarteSauvegardeAuto';
import type { ModeSauvegarde } from '../../sauvegarde/DialogueSauvegarde';

interface Props {
  informer: (message: string) => void;
  ouvrirSauvegarde: (mode: ModeSauvegarde, fichier: File | null) => void;
}

export function SectionAffichage({ informer, ouvrirSauvegarde }: Props) {
  const c = useCoquille();
  const { recompter } = c;
  const compteId = c.compte?.id;
  const unite = c.telephone ? 'dp' : 'px';
  const [prefs, setPrefs] = useState<Affichage>(() => lireAffichage(compteId, c.telephone));
  const choixFichier = useRef<HTMLInputElement>(null);

  // A switch between phone mode and the other layouts shows that mode's own values.
  useEffect(() => setPrefs(lireAffichage(compteId, c.telephone)), [compteId, c.telephone]);

  const regler = (suivantes: Affichage, personnalise: boolean) =>
    setPrefs(appliquerAffichage(suivantes, compteId, c.telephone, personnalise));

  const curseur = (cle: keyof Affichage, libelle: string, [min, max]: readonly [number, number]) => (
    <label className="p-curseur">
      <span>
        {libelle} ({prefs[cle]} {unite})
      </span>
      <input
        type="range"
        min={min}
        max={max}
        step={1}
        value={prefs[cle]}
        onChange={(e) => regler({ ...prefs, [cle]: Number(e.target.value) }, true)}
      />
    </label>
  );

  const exemples = async (generer: boolean) => {
    try {
      const n = generer ? await genererExemples(c.utilisateur) : await effacerExemples(c.utilisateur);
      await recompter();
      informer(generer ? `${n} exemples créés.` : `${n} exemples supprimés (vos fiches réelles sont préservées).`);
    } catch (e) {
      informer(`Opération sur les exemples impossible : ${e instanceof Error ? e.message : String(e)}`);
    }
  };

  return (
    <div className="p-affichage">
      <div className="p-curseurs">
        {curseur('hauteurChampPx', 'Hauteur', BORNES_HAUTEUR)}
        {curseur('espacementLibellePx', 'Écart libellé', BORNES_ECART)}
      </div>
      <div className="p-apercu">
        <p className="p-apercu__titre">Aperçu immédiat (mémorisé pour votre compte)</p>
        <div className="v-champ">
          <label className="v-champ__libelle" htmlFor="p-apercu-exemple">
            Exemple de libellé
          </label>
          <input
            id="p-apercu-exemple"
            className="v-saisie"
            readOnly
            value={
              c.telephone
                ? 'Saisie 40 dp / 2 dp — compacte et confortable'
                : 'Saisie confortable 16 px — hauteur et espacement appliqués'
            }
          />
        </div>
      </div>
      <div className="v-rangee">
        <Bouton onClick={() => regler(affichageParDefaut(c.telephone), false)}>
          {c.telephone ? 'Rétablir (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}
        </Bouton>
        <Bouton icone="rafraichir" onClick={() => c.ouvrirEcran('mises_a_jour')}>
          Mises à jour & Nouveautés
          {c.rappelMaj && <span className="v-pastille" role="img" aria-label="Rappel" />}
        </Bouton>
      </div>
      <div className="v-rangee">
        <Bouton variante="primaire" icone="cadenas" onClick={() => ouvrirSauvegarde('export', null)}>
          Exporter sauvegarde AES-256-GCM
        </Bouton>
        <Bouton onClick={() => choixFichier.current?.click()}>Restaurer sauvegarde</Bouton>
        <input
          ref={choixFichier}
          type="file"
          accept="application/json,.json"
          hidden
          data-role="restaurer-sauvegarde"
          onChange={(e) => {
            const fichier = e.currentTarget.files?.[0] ?? null;
            // Reset so that the same file can be chosen again.
            e.currentTarget.value = '';
            if (fichier) ouvrirSauvegarde('import', fichier);
          }}
        />
        <Bouton icone="exemples" onClick={() => void exemples(true)}>
          Générer des exemples
        </Bouton>
        <Bouton variante="danger" onClick={() => void exemples(false)}>
          Effacer les exemples
        </Bouton>
      </div>
      <CarteSauvegardeAuto />
    </div>
  );
}
